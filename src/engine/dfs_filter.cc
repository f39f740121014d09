// CDFSFilter: type selection, mask life cycle and the per-frame flow.
#include "lumoconv2/dfs_filter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/aligned_alloc.h"
#include "common/parallel.h"
#include "engine/filter_catalogue.h"
#include "lumoconv2/new_scale.h"
#include "scale/fit_rgb32.h"

namespace {

constexpr std::size_t kBlockAlign = 4096;  // pixel blocks
constexpr std::size_t kArrayAlign = 16;    // pointer arrays
constexpr int kFittedSlots = 4;

unsigned char** AllocPointerArray(int count) {
  return static_cast<unsigned char**>(lumoconv2::AlignedAlloc(kArrayAlign, sizeof(unsigned char*) * count));
}

// Bytes of one RGB32 slot of width x height, or 0 when that overflows.
std::size_t SlotBytes(int width, int height) {
  std::size_t pixels = 0, bytes = 0;
  if (width <= 0 || height <= 0 ||
      !lumoconv2::CheckedMul(static_cast<std::size_t>(width), static_cast<std::size_t>(height), &pixels) ||
      !lumoconv2::CheckedMul(pixels, 4, &bytes))
    return 0;
  return bytes;
}

// A mask the engine can copy: RGB32 pixels of exactly the selected size.
bool IsUsableMask(const tagBITMAP* mask, int width, int height) {
  return mask && mask->bmBits && mask->bmBitsPixel == 32 && mask->bmWidth == width && mask->bmHeight == height;
}

}  // namespace

CDFSFilter::CDFSFilter() : CDFSFilter(DetectCpuFeatures()) {}

CDFSFilter::CDFSFilter(CpuFeatureFlags flags)
    : m_pfnFilter(lumoconv2::NoOpKernel), m_pfnMaskPrepare(lumoconv2::NoOpMaskPrepare), m_cpuFlags(flags) {}

CDFSFilter::~CDFSFilter() {
  _ReleaseCurMaskBitmap();
  _ReleaseSrcMaskBitmap();
  delete m_pScale;
}

void CDFSFilter::_ReleaseCurMaskBitmap() {
  if (m_curMask) {
    lumoconv2::AlignedFree(m_curMask[0]);
    lumoconv2::AlignedFree(m_curMask);
  }
  m_curMask = nullptr;
}

void CDFSFilter::_ReleaseSrcMaskBitmap() {
  if (m_srcMask) {
    lumoconv2::AlignedFree(m_srcMask[0]);
    lumoconv2::AlignedFree(m_srcMask);
  }
  m_srcMask = nullptr;
}

bool CDFSFilter::Initial(DFS::FilterType type, const std::vector<tagBITMAP*>* masks, int width, int height) {
  // Reselecting the current type keeps everything, unless the last selection
  // stopped midway and left the masks missing.
  if (type == m_filterType && m_complete) return true;
  if (width < 64 || height < 64) return false;
  if (!m_pScale) {
    m_pScale = new (std::nothrow) CNewScale();
    if (!m_pScale) return false;
  }
  if (!masks) return false;

  _ReleaseCurMaskBitmap();
  _ReleaseSrcMaskBitmap();
  // The warps' tables go with the old selection too (a warp builds them again
  // on its first frame).
  m_fishEye = CFishEyeObject();
  m_pinch = CPinchObject();
  m_drag = CDragObject();
  m_pWarp = nullptr;
  m_maskCount = 0;
  m_pfnMaskPrepare = lumoconv2::NoOpMaskPrepare;
  m_complete = false;  // until this call succeeds, DoFilter leaves frames alone
  const std::size_t n = masks->size();

  const lumoconv2::FilterCatalogueRow* row = lumoconv2::FindFilterType(type);
  if (!row || !lumoconv2::IsAvailable(*row)) {
    m_pfnFilter = lumoconv2::NoOpKernel;
    return false;
  }
  if (row->maskCount != lumoconv2::kAnyMaskCount && n != static_cast<std::size_t>(row->maskCount)) return false;
  if (row->warp == lumoconv2::WarpSlot::kNone)
    m_pfnFilter = row->kernels[lumoconv2::ChooseVariant(*row, m_cpuFlags)];
  if (row->setup) row->setup();
  if (row->prepare) m_pfnMaskPrepare = row->prepare;
  switch (row->warp) {
    case lumoconv2::WarpSlot::kFishEye: m_pWarp = &m_fishEye; break;
    case lumoconv2::WarpSlot::kPinch: m_pWarp = &m_pinch; break;
    case lumoconv2::WarpSlot::kDrag: m_pWarp = &m_drag; break;
    case lumoconv2::WarpSlot::kNone: m_pWarp = nullptr; break;
  }

  // FT_None accepts any number of masks and keeps none.
  const int kept = row->maskCount == lumoconv2::kAnyMaskCount ? 0 : row->maskCount;
  m_srcWidth = m_curWidth = width;
  m_srcHeight = m_curHeight = height;
  m_maskCount = kept;
  m_filterType = type;
  if (kept == 0) {
    m_complete = true;
    return true;
  }

  const std::size_t slot = SlotBytes(width, height);
  std::size_t srcBytes = 0, curBytes = 0;
  if (slot == 0 || !lumoconv2::CheckedMul(slot, static_cast<std::size_t>(kept), &srcBytes) ||
      !lumoconv2::CheckedMul(slot, kFittedSlots, &curBytes))
    return false;
  m_srcMask = AllocPointerArray(kept);
  unsigned char* srcBlock = static_cast<unsigned char*>(lumoconv2::AlignedAlloc(kBlockAlign, srcBytes));
  m_curMask = AllocPointerArray(kFittedSlots);
  unsigned char* curBlock = static_cast<unsigned char*>(lumoconv2::AlignedAlloc(kBlockAlign, curBytes));
  if (!m_srcMask || !srcBlock || !m_curMask || !curBlock) {
    lumoconv2::AlignedFree(srcBlock);
    lumoconv2::AlignedFree(curBlock);
    lumoconv2::AlignedFree(m_srcMask);
    lumoconv2::AlignedFree(m_curMask);
    m_srcMask = m_curMask = nullptr;
    return false;
  }
  for (int k = 0; k < kept; ++k) m_srcMask[k] = srcBlock + slot * k;
  for (int k = 0; k < kFittedSlots; ++k) m_curMask[k] = curBlock + slot * k;
  // Scratch slots start defined, whatever a kernel does with them.
  std::memset(curBlock + slot * kept, 0, slot * (kFittedSlots - kept));

  for (int i = 0; i < kept; ++i) {
    const tagBITMAP* mask = (*masks)[i];
    if (!IsUsableMask(mask, width, height)) return false;
    std::memcpy(m_srcMask[i], mask->bmBits, slot);
    std::memcpy(m_curMask[i], mask->bmBits, slot);
  }
  m_pfnMaskPrepare(width, height, m_curMask);
  m_complete = true;
  return true;
}

bool CDFSFilter::DoFilter(void* frame, int width, int height) {
  if (!frame) return false;
  if (m_filterType == DFS::FT_None || !m_complete) return true;
  // A failed refit leaves no fitted masks but the old size: refit then too, so
  // no kernel ever runs on missing masks.
  if (width != m_curWidth || height != m_curHeight || (m_maskCount > 0 && !m_curMask)) {
    if (!_CreateNewCurMaskBuffer(width, height)) return false;
  }
  // A warp that could not run (non-positive size, no memory for its tables)
  // is reported, not passed off as done.
  if (m_pWarp) return m_pWarp->Apply(frame, width, height);
  auto* pixels = static_cast<unsigned char*>(frame);
  const lumoconv2::FilterCatalogueRow* row = lumoconv2::FindFilterType(m_filterType);
  if (lumoconv2::CurrentThreadCount() == 1 || !row || !row->pixelwise) {
    m_pfnFilter(pixels, width, height, m_curMask);
    return true;
  }
  // Whole blocks of the frame, seen as one row of pixels, go to separate tasks
  // with their masks offset alike: eight runs per thread, of at least 64K
  // pixels, so that on a busy machine a thread that loses its processor holds
  // back a small part of the frame.
  const int64_t count = static_cast<int64_t>(width) * height;
  const int64_t granule = lumoconv2::BandGranule(lumoconv2::kPixelwiseBlock, 1) * lumoconv2::kPixelwiseBlock;
  const int64_t granules = (count + granule - 1) / granule;
  constexpr int kRunsPerThread = 8;
  int64_t runs = int64_t{lumoconv2::CurrentThreadCount()} * kRunsPerThread;
  runs = runs < granules ? runs : granules;
  lumoconv2::RunTasks(static_cast<int>(runs), [&](int i) {
    const int64_t first = granules * i / runs * granule;
    const int64_t end = std::min(granules * (i + 1) / runs * granule, count);
    unsigned char* masks[kFittedSlots] = {};
    for (int k = 0; m_curMask && k < kFittedSlots; ++k) masks[k] = m_curMask[k] ? m_curMask[k] + first * 4 : nullptr;
    m_pfnFilter(pixels + first * 4, static_cast<int>(end - first), 1, m_curMask ? masks : nullptr);
  });
  return true;
}

bool CDFSFilter::_CreateNewCurMaskBuffer(int width, int height) {
  _ReleaseCurMaskBitmap();
  if (!m_pScale) return false;
  if (m_maskCount == 0) {
    // Nothing to fit: the scaler keeps no buffer for this size.
    m_pScale->UnInit();
    m_curWidth = width;
    m_curHeight = height;
    return true;
  }
  // Frames below 4 x 4 leave the scaler nothing to produce.
  if (!lumoconv2::PrepareFitRgb32(*m_pScale, m_srcWidth, m_srcHeight, width, height)) return false;
  const std::size_t slot = SlotBytes(width, height);
  std::size_t curBytes = 0;
  if (slot == 0 || !lumoconv2::CheckedMul(slot, kFittedSlots, &curBytes)) return false;
  m_curMask = AllocPointerArray(kFittedSlots);
  if (!m_curMask) return false;
  unsigned char* block = static_cast<unsigned char*>(lumoconv2::AlignedAlloc(kBlockAlign, curBytes));
  if (!block) {
    lumoconv2::AlignedFree(m_curMask);
    m_curMask = nullptr;
    return false;
  }
  for (int k = 0; k < kFittedSlots; ++k) m_curMask[k] = block + slot * k;
  std::memset(block + slot * m_maskCount, 0, slot * (kFittedSlots - m_maskCount));
  for (int i = 0; i < m_maskCount; ++i) {
    if (!lumoconv2::FitRgb32(*m_pScale, m_srcMask[i], m_srcWidth, m_curMask[i], width, height)) {
      _ReleaseCurMaskBitmap();
      return false;
    }
  }
  m_pfnMaskPrepare(width, height, m_curMask);
  m_curWidth = width;
  m_curHeight = height;
  return true;
}
