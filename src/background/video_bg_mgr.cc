// CVideoBgMgr: overlay copies, their refit per frame size, the animation slot
// and the per-frame composite.
#include "lumoconv2/video_bg_mgr.h"

#include <chrono>
#include <climits>
#include <cstring>
#include <new>

#include "background/overlay_blend.h"
#include "common/aligned_alloc.h"
#include "common/parallel.h"
#include "lumoconv2/new_scale.h"
#include "scale/fit_rgb32.h"

namespace {

constexpr std::size_t kBlockAlign = 4096;
constexpr std::size_t kArrayAlign = 16;

// Milliseconds of the monotonic clock, wrapped to 32 bits like a tick counter.
uint32_t MonotonicMilliseconds() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<uint32_t>(ms.count());
}

// Bytes of one RGB32 slot of width x height pixels; false when it cannot be held.
bool SlotBytes(int width, int height, std::size_t* bytes) {
  if (width <= 0 || height <= 0) return false;
  std::size_t pixels;
  return lumoconv2::CheckedMul(static_cast<std::size_t>(width), static_cast<std::size_t>(height), &pixels) &&
         lumoconv2::CheckedMul(pixels, 4, bytes);
}

// A pointer array of `count` slots into one block of count * slotBytes bytes.
bool AllocateSlots(std::size_t count, std::size_t slotBytes, unsigned char*** array) {
  std::size_t arrayBytes, blockBytes;
  if (!lumoconv2::CheckedMul(count, sizeof(unsigned char*), &arrayBytes) ||
      !lumoconv2::CheckedMul(count, slotBytes, &blockBytes))
    return false;
  auto** slots = static_cast<unsigned char**>(lumoconv2::AlignedAlloc(kArrayAlign, arrayBytes));
  if (!slots) return false;
  auto* block = static_cast<unsigned char*>(lumoconv2::AlignedAlloc(kBlockAlign, blockBytes));
  if (!block) {
    lumoconv2::AlignedFree(slots);
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) slots[i] = block + i * slotBytes;
  *array = slots;
  return true;
}

void FreeSlots(unsigned char*** array) {
  if (!*array) return;
  lumoconv2::AlignedFree((*array)[0]);  // the block
  lumoconv2::AlignedFree(*array);
  *array = nullptr;
}

// An overlay record is usable when it is RGB32 of exactly the load size, with pixels.
bool UsableRecord(const tagBITMAP* record, int width, int height) {
  return record && record->bmBits && record->bmWidth == width && record->bmHeight == height &&
         record->bmBitsPixel == 32;
}

}  // namespace

CVideoBgMgr::CVideoBgMgr() = default;

CVideoBgMgr::CVideoBgMgr(uint32_t (*tickSource)()) : m_tickSource(tickSource) {}

CVideoBgMgr::~CVideoBgMgr() {
  _ReleaseCurMaskBitmap();
  _ReleaseSrcMaskBitmap();
  delete m_pScale;
}

uint32_t CVideoBgMgr::Now() const { return m_tickSource ? m_tickSource() : MonotonicMilliseconds(); }

bool CVideoBgMgr::Initial(const std::vector<tagBITMAP*>* overlays, int period, int width, int height) {
  if (width < 16 || height < 16) return false;
  _ReleaseCurMaskBitmap();
  _ReleaseSrcMaskBitmap();
  m_maskCount = 0;
  if (!overlays) return true;  // compositor off; clock and period kept
  if (!m_pScale) {
    m_pScale = new (std::nothrow) CNewScale;
    if (!m_pScale) return false;
  }
  // The count becomes visible only once every overlay is loaded, so a failed
  // call leaves the compositor off rather than half loaded.
  const std::size_t n = overlays->size();
  if (n > static_cast<std::size_t>(INT_MAX)) return false;
  m_srcWidth = m_curWidth = width;
  m_srcHeight = m_curHeight = height;
  if (n > 0) {
    std::size_t slotBytes;
    if (!SlotBytes(width, height, &slotBytes)) return false;
    for (const tagBITMAP* record : *overlays)
      if (!UsableRecord(record, width, height)) return false;
    if (!AllocateSlots(n, slotBytes, &m_srcMask)) return false;
    if (!AllocateSlots(n, slotBytes, &m_curMask)) {
      _ReleaseSrcMaskBitmap();
      return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
      std::memcpy(m_srcMask[i], (*overlays)[i]->bmBits, slotBytes);
      std::memcpy(m_curMask[i], (*overlays)[i]->bmBits, slotBytes);
    }
  }
  m_maskCount = static_cast<int>(n);
  m_pfnBlendRow = lumoconv2::Choose(lumoconv2::kBlendOverlayRowImpls);
  m_startTick = Now();
  m_period = period;
  return true;
}

bool CVideoBgMgr::DoFilter(void* frame, int width, int height) {
  if (!frame) return false;
  if (m_maskCount == 0) return true;
  // A refit that failed left no fitted overlays: retry at any size, also the old one.
  if (width != m_curWidth || height != m_curHeight || !m_curMask) {
    if (!_CreateNewCurMaskBuffer(width, height)) return false;
  }
  uint32_t index = 0;
  if (m_period > 0)
    index = ((Now() - m_startTick) / static_cast<uint32_t>(m_period)) % static_cast<uint32_t>(m_maskCount);
  _Do(frame, width, height, m_curMask[index]);
  return true;
}

bool CVideoBgMgr::_CreateNewCurMaskBuffer(int width, int height) {
  _ReleaseCurMaskBitmap();
  // Fails for a side below 4 pixels: the scaler has nothing to produce.
  std::size_t slotBytes;
  if (!lumoconv2::PrepareFitRgb32(*m_pScale, m_srcWidth, m_srcHeight, width, height) ||
      !SlotBytes(width, height, &slotBytes))
    return false;
  if (!AllocateSlots(static_cast<std::size_t>(m_maskCount), slotBytes, &m_curMask)) return false;
  for (int i = 0; i < m_maskCount; ++i) {
    if (!lumoconv2::FitRgb32(*m_pScale, m_srcMask[i], m_srcWidth, m_curMask[i], width, height)) {
      _ReleaseCurMaskBitmap();
      return false;
    }
  }
  m_curWidth = width;
  m_curHeight = height;
  return true;
}

// Frame row r takes overlay row height - 1 - r (the overlay's row order is the
// opposite of the frame's).
void CVideoBgMgr::_Do(void* frame, int width, int height, unsigned char* overlay) {
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  auto* f = static_cast<uint8_t*>(frame);
  // Rows are independent: bands of them run on the calling thread's pool.
  lumoconv2::ForEachBand(height, lumoconv2::BandGranule(width, 1), [&](int64_t first, int64_t end) {
    for (int64_t r = first; r < end; ++r)
      m_pfnBlendRow(f + r * row, overlay + static_cast<std::size_t>(height - 1 - r) * row, width);
  });
}

void CVideoBgMgr::_ReleaseCurMaskBitmap() { FreeSlots(&m_curMask); }

void CVideoBgMgr::_ReleaseSrcMaskBitmap() { FreeSlots(&m_srcMask); }
