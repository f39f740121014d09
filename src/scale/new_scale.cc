// CNewScale: separable two-tap interpolation in 6-bit fixed point.
//
// Layout of the work buffer and the meaning of every index follow the class
// contract: working row k holds source row k - 1 (rows 0 and H'+1, H'+2 are
// padding), and the vertical pass writes its output transposed (one line per
// source column) so that the horizontal pass reads contiguous memory for each
// destination column. The passes work in bands of destination rows
// (new_scale_passes.h).
#include "lumoconv2/new_scale.h"

#include <cstring>
#include <initializer_list>

#include "common/aligned_alloc.h"
#include "scale/new_scale_passes.h"

namespace {

// Positions and weights of one axis: p = i * ratio, n = trunc(p),
// f = (p - n) * 64, weights trunc(64 - f) and trunc(f), all in single precision.
void BuildAxis(unsigned count, float ratio, uint16_t* weights, uint32_t* indexes) {
  for (std::size_t i = 0; i < count; ++i) {
    const float p = static_cast<float>(i) * ratio;
    // Truncation toward zero; through 64 bits so that no position is out of range.
    const uint32_t n = static_cast<uint32_t>(static_cast<int64_t>(p));
    const float f = (p - static_cast<float>(n)) * 64.0f;
    weights[i * 4 + 0] = static_cast<uint16_t>(static_cast<int>(64.0f - f));
    weights[i * 4 + 1] = static_cast<uint16_t>(static_cast<int>(f));
    indexes[i] = n;
  }
}

// Regions start on 32-byte boundaries so that the tables are aligned for their
// element types and the vector passes may use aligned rows where they line up.
constexpr std::size_t kRegionAlign = 32;

bool RoundUpRegion(std::size_t bytes, std::size_t* out) {
  if (bytes > static_cast<std::size_t>(-1) - kRegionAlign) return false;
  *out = (bytes + kRegionAlign - 1) & ~(kRegionAlign - 1);
  return true;
}

}  // namespace

CNewScale::CNewScale() = default;

CNewScale::~CNewScale() { UnInit(); }

bool CNewScale::Init(unsigned srcW, unsigned srcH, unsigned dstW, unsigned dstH, unsigned bytesPerPixel) {
  UnInit();  // re-preparing releases the previous buffer
  m_srcWidth = srcW & ~3u;
  m_srcHeight = srcH & ~3u;
  m_dstWidth = dstW & ~3u;
  m_dstHeight = dstH & ~3u;
  m_bytesPerPixel = static_cast<int>(bytesPerPixel & 7);
  if (m_bytesPerPixel != 1 && m_bytesPerPixel != 3 && m_bytesPerPixel != 4) return false;
  // Sizes whose rounded form holds no pixel are refused before anything is
  // allocated: a source without a whole 4 x 4 block leaves the passes nothing
  // defined to read, a destination below 4 (or 0, which would divide by zero)
  // would produce nothing.
  if (m_dstWidth == 0 || m_dstHeight == 0 || m_srcWidth == 0 || m_srcHeight == 0) return false;

  m_initDstHeight = dstH;
  m_yRatio = static_cast<float>(srcH) / static_cast<float>(dstH);
  m_xRatio = static_cast<float>(srcW) / static_cast<float>(dstW);

  // Every region and the result must be addressable: byte counts that wrap
  // refuse the geometry.
  const std::size_t B = static_cast<std::size_t>(m_bytesPerPixel);
  std::size_t srcRow, tempRow, resultRow, resultBytes, copyBytes, tempBytes, vertTable, horzTable;
  if (!lumoconv2::CheckedMul(B, srcW, &srcRow) || !lumoconv2::CheckedMul(B, dstH, &tempRow) ||
      !lumoconv2::CheckedMul(B, m_dstWidth, &resultRow) ||
      !lumoconv2::CheckedMul(resultRow, m_dstHeight, &resultBytes) ||
      !lumoconv2::CheckedMul(std::size_t{srcH} + 3, srcRow, &copyBytes) ||
      !lumoconv2::CheckedMul(std::size_t{srcW} + 3, tempRow, &tempBytes) ||
      !lumoconv2::CheckedMul(dstH, 12, &vertTable) || !lumoconv2::CheckedMul(dstW, 12, &horzTable) ||
      !RoundUpRegion(copyBytes, &copyBytes) || !RoundUpRegion(tempBytes, &tempBytes))
    return false;
  std::size_t total = copyBytes;
  for (const std::size_t part : {tempBytes, vertTable, horzTable}) {
    if (total > static_cast<std::size_t>(-1) - part) return false;
    total += part;
  }
  m_pBuffer = static_cast<unsigned char*>(lumoconv2::AlignedAlloc(kRegionAlign, total));
  if (!m_pBuffer) return false;
  m_pTemp = m_pBuffer + copyBytes;
  m_pVertWeight = reinterpret_cast<uint16_t*>(m_pTemp + tempBytes);
  m_pVertIndex = reinterpret_cast<uint32_t*>(m_pVertWeight + std::size_t{dstH} * 4);
  m_pHorzWeight = reinterpret_cast<uint16_t*>(m_pVertIndex + dstH);
  m_pHorzIndex = reinterpret_cast<uint32_t*>(m_pHorzWeight + std::size_t{dstW} * 4);
  BuildAxis(dstH, m_yRatio, m_pVertWeight, m_pVertIndex);
  BuildAxis(dstW, m_xRatio, m_pHorzWeight, m_pHorzIndex);
  return true;
}

void CNewScale::UnInit() {
  lumoconv2::AlignedFree(m_pBuffer);
  m_pBuffer = m_pTemp = nullptr;
  m_pVertWeight = m_pHorzWeight = nullptr;
  m_pVertIndex = m_pHorzIndex = nullptr;
  m_srcWidth = m_srcHeight = m_dstWidth = m_dstHeight = 0;
  m_bytesPerPixel = 0;
  m_yRatio = m_xRatio = 1.0f;
  m_initDstHeight = 0;
  m_holdsResult = false;
}

bool CNewScale::Scale(const unsigned char* src, unsigned int srcStride, unsigned char* dst) {
  if (!src || !dst || !m_pBuffer) return false;
  const std::size_t rowBytes = std::size_t{m_srcWidth} * static_cast<std::size_t>(m_bytesPerPixel);
  const bool packed = srcStride <= rowBytes;

  // Direct half-size path (1 byte per pixel, 80 x 60 -> 40 x 30): averages
  // 2 x 2 blocks of the caller's packed 80-byte rows. The working copy is still
  // loaded, so ScaleI can rescale this source afterwards.
  if (m_bytesPerPixel == 1 && packed && m_srcWidth == 80 && m_srcHeight == 60 && m_dstWidth == 40 &&
      m_dstHeight == 28) {
    std::memcpy(m_pBuffer + rowBytes, src, rowBytes * m_srcHeight);
    m_holdsResult = false;
    // Never more rows than the destination height the caller prepared for.
    lumoconv2::HalveDirect80x60(src, dst, m_initDstHeight < 30 ? m_initDstHeight : 30);
    return true;
  }
  // Rows at the stride, or packed rows of W' * B bytes when the stride is not larger.
  return RunPasses(m_bytesPerPixel, src, packed ? rowBytes : srcStride, dst);
}

bool CNewScale::ScaleI(unsigned char* dst) { return RunPasses(1, nullptr, 0, dst); }
bool CNewScale::ScaleIII(unsigned char* dst) { return RunPasses(3, nullptr, 0, dst); }
bool CNewScale::ScaleIV(unsigned char* dst) { return RunPasses(4, nullptr, 0, dst); }

bool CNewScale::RunPasses(int bytesPerPixel, const unsigned char* src, std::size_t srcStride, unsigned char* dst) {
  // The buffer regions are sized for m_bytesPerPixel: another pixel size would
  // run past them.
  if (!dst || !m_pBuffer || bytesPerPixel != m_bytesPerPixel) return false;
  const std::size_t B = static_cast<std::size_t>(bytesPerPixel);
  const std::size_t resultBytes = std::size_t{m_dstWidth} * m_dstHeight * B;
  if (!src && m_holdsResult) {
    std::memcpy(dst, m_pBuffer, resultBytes);
    return true;
  }
  lumoconv2::ScalePassGeometry g;
  g.work = m_pBuffer;
  g.temp = m_pTemp;
  g.vertWeight = m_pVertWeight;
  g.vertIndex = m_pVertIndex;
  g.horzWeight = m_pHorzWeight;
  g.horzIndex = m_pHorzIndex;
  g.srcWidth = m_srcWidth;
  g.srcHeight = m_srcHeight;
  g.dstWidth = m_dstWidth;
  g.dstHeight = m_dstHeight;
  g.src = src;
  g.srcStride = srcStride;
  if (src) {
    // Keep whichever is smaller for a later ScaleI/III/IV: the source (loaded
    // into the working copy) or the result.
    m_holdsResult = resultBytes <= std::size_t{m_srcWidth} * m_srcHeight * B;
    if (m_holdsResult) g.resultCopy = m_pBuffer;
  }
  lumoconv2::RunScalePasses(g, bytesPerPixel, dst);
  return true;
}

short CNewScale::Sinxx(float x) {
  const float a = x < 0 ? -x : x;
  float v;
  if (a < 1.0f) v = 1.0f - 2.0f * a * a + a * a * a;
  else if (a < 2.0f) v = 4.0f - 8.0f * a + 5.0f * a * a - a * a * a;
  else v = 0.0f;
  return static_cast<short>(static_cast<double>(v) * 64.0);
}
