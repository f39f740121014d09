// CVideoFilter: picture history, the block-by-block temporal pass, motion
// search over whole pictures and the spatial filter entry point.
#include "lumoconv2/video_filter.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "common/aligned_alloc.h"
#include "common/cpu.h"
#include "common/parallel.h"
#include "denoise/denoise_kernels.h"
#include "denoise/motion_search.h"
#include "common/spin_wait.h"
#include "denoise/strength_filter.h"

using namespace lumoconv2;

namespace {

constexpr std::size_t kAlign = 64;

// The vector set where the implementation mask allows one, the scalar
// kernels otherwise; all give the same bytes.
const DenoiseBlockKernels& VectorKernels() { return *Choose(kDenoiseBlockImpls); }

// memcpy in bands on the thread pool (one band without one).
void CopyInBands(unsigned char* to, const unsigned char* from, std::size_t size) {
  ForEachBand(static_cast<int64_t>(size), int64_t{1} << 18, [&](int64_t begin, int64_t end) {
    std::memcpy(to + begin, from + begin, static_cast<std::size_t>(end - begin));
  });
}

// fn(firstRow, endRow) for bands of the `rows` block rows, on the pool, one
// band per thread without one or when the rows make fewer than two bands of
// `granule`. The bands shrink as they go: each takes a quarter of one thread's
// share of the rows still left, down to single block rows, so the last tasks
// handed out are short and the threads run out of work together (equal bands
// leave some threads a band longer than others). Bands start in order
// (RunTasks).
template <class Fn>
void ForEachShrinkingBand(int rows, int64_t granule, Fn&& fn) {
  const int threads = CurrentThreadCount();
  std::unique_ptr<int[]> starts;
  if (threads > 1 && rows > granule) starts.reset(new (std::nothrow) int[static_cast<std::size_t>(rows) + 1]);
  if (!starts) {
    ForEachBand(rows, granule, fn);
    return;
  }
  const int64_t share = int64_t{4} * threads;
  int bands = 0;
  for (int row = 0; row < rows; ++bands) {
    starts[bands] = row;
    const int64_t size = (rows - row + share - 1) / share;
    row += static_cast<int>(size);
  }
  starts[bands] = rows;
  RunTasks(bands, [&](int i) { fn(int64_t{starts[i]}, int64_t{starts[i + 1]}); });
}

}  // namespace

CVideoFilter::CVideoFilter(int mmx, int complexity) : m_mmx(mmx), m_complexity(complexity) {
  const DenoiseBlockKernels& k = mmx != 0 ? VectorKernels() : kDenoiseBlockKernels_c;
  m_sad = k.sad;
  m_block2 = k.block2;
  m_chr2 = k.chr2;
  m_block3 = k.block3;
  m_chr3 = k.chr3;
  m_searchField = k.searchField;
  m_kernels = &k;
}

CVideoFilter::~CVideoFilter() {
  _Release();
  delete m_strengthFilter;
}

void CVideoFilter::SetStrength(float sigma) {
  if (!(sigma > 0.0f) && sigma != LC2_STRENGTH_AUTO) sigma = 0.0f;  // also NaN
  if (sigma == 0.0f) {
    if (m_strengthFilter) m_frameCount = 0;
    delete m_strengthFilter;
    m_strengthFilter = nullptr;
  } else if (m_strengthFilter) {
    m_strengthFilter->SetStrength(sigma);
  } else {
    m_strengthFilter = new (std::nothrow) StrengthFilter(sigma);  // none: the fixed filter stays
  }
}

void CVideoFilter::_Release() {
  AlignedFree(m_backward);
  AlignedFree(m_forward);
  m_backward = m_forward = nullptr;
  for (auto& b : m_buffers) {
    AlignedFree(b);
    b = nullptr;
  }
  m_older = m_previous = m_current = PictureInfo{};
}

void CVideoFilter::StopFilter() {
  m_frameCount = 0;
  if (m_strengthFilter) m_strengthFilter->Restart();
}

void CVideoFilter::ChangeComplexity(int complexity) { m_complexity = complexity; }

PictureInfo CVideoFilter::InitPicInfo(unsigned char* buffer) const {
  const std::size_t luma = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
  PictureInfo info;
  info.luma = buffer;
  info.firstChroma = buffer + luma * 5 / 4;
  info.secondChroma = buffer + luma;
  return info;
}

int CVideoFilter::InitFilter(int width, int height, E_ColorType colourType) {
  if (colourType != CT_YV12 || width <= 0 || height <= 0) return 0;
  if (m_ready == 1 && width == m_width && height == m_height && colourType == m_colourType) return 1;
  m_ready = 0;
  _Release();
  m_width = width;
  m_height = height;
  m_colourType = CT_YV12;
  const int64_t frameSize = static_cast<int64_t>(width) * height * 3 / 2;
  if (frameSize > std::numeric_limits<int32_t>::max()) {
    m_frameSize = 0;
    return 0;
  }
  m_frameSize = static_cast<int32_t>(frameSize);
  const std::size_t blocks = static_cast<std::size_t>(width / 8) * static_cast<std::size_t>(height / 8);
  const std::size_t fieldBytes = (blocks ? blocks : 1) * sizeof(S_MV);
  m_backward = static_cast<S_MV*>(AlignedAlloc(kAlign, fieldBytes));
  m_forward = static_cast<S_MV*>(AlignedAlloc(kAlign, fieldBytes));
  if (!m_backward || !m_forward) return 0;
  std::memset(m_backward, 0, fieldBytes);
  std::memset(m_forward, 0, fieldBytes);
  for (auto& b : m_buffers) {
    b = static_cast<unsigned char*>(AlignedAlloc(kAlign, static_cast<std::size_t>(m_frameSize)));
    if (!b) return 0;
  }
  m_older = InitPicInfo(m_buffers[0]);
  m_previous = InitPicInfo(m_buffers[1]);
  m_current = InitPicInfo(m_buffers[2]);
  m_frameCount = 0;
  m_ready = 1;
  return 1;
}

int CVideoFilter::DoTempalFilter(unsigned char* frame, int width, int height, E_ColorType colourType) {
  if (width <= 0 || height <= 0) return 0;
  if (m_strengthFilter) {
    if (colourType != CT_YV12) return 0;
    return m_strengthFilter->Temporal(frame, width, height, m_complexity == 0);
  }
  if (!InitFilter(width, height, colourType) || !frame) return 0;
  int produced = 0;
  if (m_frameCount == 0) {
    CopyInBands(m_current.luma, frame, static_cast<std::size_t>(m_frameSize));
    m_frameCount = 1;
  } else {
    FilterInto(m_frameCount == 1 ? nullptr : &m_older, m_previous, m_current, frame, frame);
    if (m_frameCount < std::numeric_limits<int32_t>::max()) ++m_frameCount;
    produced = 1;
  }
  const PictureInfo freed = m_older;
  m_older = m_previous;
  m_previous = m_current;
  m_current = freed;
  return produced;
}

void CVideoFilter::TempalFilter(const PictureInfo* older, const PictureInfo& previous,
                                const PictureInfo& current) {
  FilterInto(older, previous, current, nullptr, nullptr);
}

void CVideoFilter::FilterInto(const PictureInfo* older, const PictureInfo& previous, const PictureInfo& current,
                              const unsigned char* in, unsigned char* out) {
  const int w = m_width, cw = m_width / 2;
  const int bw = m_width / 8, bh = m_height / 8;
  const std::size_t frameBytes = static_cast<std::size_t>(m_frameSize);
  const std::size_t lumaBytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(m_height);
  const std::size_t planes[2] = {lumaBytes, lumaBytes * 5 / 4};  // chroma offsets in a frame
  // Copies bytes [from, to) of the filtered picture to out.
  const auto copyOut = [&](std::size_t from, std::size_t to) {
    if (out && from < to) std::memcpy(out + from, previous.luma + from, to - from);
  };
  // The frame comes in by block rows: block row r brings luma rows 8r + 24 ..
  // 8r + 31 and chroma rows 4r + 12 .. 4r + 15 (row 0 also everything above,
  // the last row everything below, the gaps between planes included), three
  // block rows ahead of what its own search and blend read, and copiedIn[r]
  // says it is done. A band of block rows copies its rows' parts before it
  // starts, then waits for the four block rows above it, whose parts hold the
  // top of what it reads and whose frame rows it overwrites: the bands above
  // were handed out first, so they are running. Each band so finds its rows
  // still in cache.
  std::unique_ptr<std::atomic<bool>[]> copiedIn;
  if (in && bw > 0 && bh > 0) copiedIn.reset(new (std::nothrow) std::atomic<bool>[static_cast<std::size_t>(bh)]);
  if (in && !copiedIn) CopyInBands(current.luma, in, frameBytes);
  if (copiedIn)
    for (int r = 0; r < bh; ++r) copiedIn[r].store(false, std::memory_order_relaxed);
  const auto copyInRows = [&](int firstRow, int endRow) {
    const auto part = [&](int r, int rowsPerBlock, int ahead, int planeRows) {
      const int row = r == 0 ? 0 : r == bh ? planeRows : rowsPerBlock * r + ahead;
      return row < planeRows ? row : planeRows;
    };
    const std::size_t lumaFrom = static_cast<std::size_t>(part(firstRow, 8, 24, m_height)) * w;
    const std::size_t lumaTo = endRow == bh ? planes[0] : static_cast<std::size_t>(part(endRow, 8, 24, m_height)) * w;
    std::memcpy(current.luma + lumaFrom, in + lumaFrom, lumaTo - lumaFrom);
    const std::size_t chromaFrom = static_cast<std::size_t>(part(firstRow, 4, 12, m_height / 2)) * cw;
    const std::size_t chromaTo = static_cast<std::size_t>(part(endRow, 4, 12, m_height / 2)) * cw;
    for (int k = 0; k < 2; ++k) {
      const std::size_t from = planes[k] + chromaFrom;
      const std::size_t to = endRow == bh ? (k == 0 ? planes[1] : frameBytes) : planes[k] + chromaTo;
      std::memcpy(current.luma + from, in + from, to - from);
    }
    for (int r = firstRow; r < endRow; ++r) copiedIn[r].store(true, std::memory_order_release);
  };
  if (bw == 0 || bh == 0) {
    copyOut(0, frameBytes);
    return;
  }
  const BlockFilterJob job{older, &previous, &current, w, bw, bh, m_forward, m_backward};
  const auto filterRows = m_kernels->filterRows;
  const bool search = m_complexity == 0;
  if (!search) {
    const std::size_t fieldBytes = static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh) * sizeof(S_MV);
    std::memset(m_forward, 0, fieldBytes);
    if (older) std::memset(m_backward, 0, fieldBytes);
  }
  // Block row by block row: the backward search (gated by last frame's forward
  // vectors of the same blocks), the forward search, then the blend. A block's
  // search reads only its own rows of `previous`, which the blend of earlier
  // rows leaves alone, so the pictures pass through the cache once; bands of
  // block rows run on the thread pool.
  ForEachShrinkingBand(bh, BandGranule(w, 8), [&](int64_t firstRow, int64_t endRow) {
    if (copiedIn) {
      copyInRows(static_cast<int>(firstRow), static_cast<int>(endRow));
      for (int r = firstRow >= 4 ? static_cast<int>(firstRow) - 4 : 0; r < firstRow; ++r)
        SpinUntil([&] { return copiedIn[r].load(std::memory_order_acquire); });
    }
    for (int by = static_cast<int>(firstRow); by < endRow; ++by) {
      if (search) {
        if (older) SearchRows(previous, *older, m_backward, m_forward, by, by + 1);
        SearchRows(previous, current, m_forward, nullptr, by, by + 1);
      }
      filterRows(job, by, by + 1);
      // The block row's luma and chroma rows go out while they are in cache.
      const std::size_t lumaRow = static_cast<std::size_t>(8 * by) * w, chromaRow = static_cast<std::size_t>(4 * by) * cw;
      copyOut(lumaRow, lumaRow + 8 * static_cast<std::size_t>(w));
      for (const std::size_t plane : planes) copyOut(plane + chromaRow, plane + chromaRow + 4 * static_cast<std::size_t>(cw));
    }
  });
  // Then whatever the block rows do not cover.
  const std::size_t lumaDone = static_cast<std::size_t>(8 * bh) * w, chromaDone = static_cast<std::size_t>(4 * bh) * cw;
  copyOut(lumaDone, planes[0]);
  copyOut(planes[0] + chromaDone, planes[1]);
  copyOut(planes[1] + chromaDone, static_cast<std::size_t>(m_frameSize));
}

int CVideoFilter::BlockMotionEst(const unsigned char* cur, const unsigned char* ref, int curStride,
                                 int refStride, S_MV& out, int leftEdge, int topEdge, int rightEdge,
                                 int bottomEdge) const {
  const SadKernel sad = m_sad;
  auto cost = [=](int dx, int dy) {
    return sad(cur, ref + static_cast<std::ptrdiff_t>(dy) * refStride + dx, curStride, refStride);
  };
  return DescendBlock(cost, out, leftEdge != 0, topEdge != 0, rightEdge != 0, bottomEdge != 0);
}

void CVideoFilter::FrameMotionEst(const PictureInfo& cur, const PictureInfo& ref, S_MV* field) const {
  FrameMotionEst2(cur, ref, field, nullptr);
}

void CVideoFilter::FrameMotionEst2(const PictureInfo& cur, const PictureInfo& ref, S_MV* field,
                                   const S_MV* gate) const {
  const int w = m_width, bw = m_width / 8, bh = m_height / 8;
  const std::size_t blocks = static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh);
  if (m_complexity != 0) {
    std::memset(field, 0, blocks * sizeof(S_MV));
    return;
  }
  // Each block's search reads only the two pictures and its own gate entry:
  // bands of block rows run on the thread pool.
  ForEachBand(bh, BandGranule(w, 8), [&](int64_t firstRow, int64_t endRow) {
    SearchRows(cur, ref, field, gate, static_cast<int>(firstRow), static_cast<int>(endRow));
  });
}

void CVideoFilter::SearchRows(const PictureInfo& cur, const PictureInfo& ref, S_MV* field, const S_MV* gate,
                              int firstRow, int endRow) const {
  const int w = m_width, bw = m_width / 8, bh = m_height / 8;
  if (m_searchField) {
    m_searchField(cur.luma, ref.luma, w, bw, bh, firstRow, endRow, field, gate);
    return;
  }
  for (int by = firstRow; by < endRow; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      S_MV& mv = field[by * bw + bx];
      if (gate && gate[by * bw + bx].x == 0 && gate[by * bw + bx].y == 0) {
        mv.x = mv.y = 0;
        continue;
      }
      const std::size_t at = static_cast<std::size_t>(8 * by) * w + 8 * bx;
      BlockMotionEst(cur.luma + at, ref.luma + at, w, w, mv, bx == 0, by == 0, bx == bw - 1, by == bh - 1);
    }
  }
}

int CVideoFilter::DoSpaceFilter(unsigned char* frame, int width, int height) {
  if (!frame || width <= 0 || height <= 0) return 0;
  if (m_strengthFilter) {
    m_strengthFilter->Spatial(frame, width, height);
    return 1;
  }
  const std::size_t luma = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const SpacePlane planes[kSpacePlanes] = {
      {frame, width, height}, {frame + luma, width / 2, height / 2}, {frame + luma + luma / 4, width / 2, height / 2}};
  Choose(kSpaceFilterFrameImpls)(planes, kSpacePlanes);
  return 1;
}

void CVideoFilter::SpaceFilter(unsigned char* pixel, int stride) {
  for (int k = 0; k < 6; ++k) SpacePixel(pixel + k, stride);
}

int CVideoFilter::CalcBlockSad(const unsigned char* cur, const unsigned char* ref, int curStride,
                               int refStride) {
  return CalcBlockSad_c(cur, ref, curStride, refStride);
}

int CVideoFilter::TFOneBlock2(unsigned char* cur, const unsigned char* ref, int curStride, int refStride) {
  return TFOneBlock2_c(cur, ref, curStride, refStride);
}

int CVideoFilter::TFOneBlock3(unsigned char* cur, const unsigned char* older, const unsigned char* newer,
                              int curStride, int refStride) {
  return TFOneBlock3_c(cur, older, newer, curStride, refStride);
}

int CVideoFilter::TFOneChrBlock2(unsigned char* cur1, const unsigned char* ref1, unsigned char* cur2,
                                 const unsigned char* ref2, int curStride, int refStride) {
  return TFOneChrBlock2_c(cur1, ref1, cur2, ref2, curStride, refStride);
}

int CVideoFilter::TFOneChrBlock3(unsigned char* cur1, const unsigned char* older1, unsigned char* cur2,
                                 const unsigned char* older2, const unsigned char* newer1,
                                 const unsigned char* newer2, int curStride, int refStride) {
  return TFOneChrBlock3_c(cur1, older1, cur2, older2, newer1, newer2, curStride, refStride);
}

// The vector set, chosen per call.
int CVideoFilter::MMXCalcBlockSad8x8(const unsigned char* cur, const unsigned char* ref, int curStride,
                                     int refStride) {
  return VectorKernels().sad(cur, ref, curStride, refStride);
}

int CVideoFilter::MMXTFOneBlock2(unsigned char* cur, const unsigned char* ref, int curStride,
                                 int refStride) {
  return VectorKernels().block2(cur, ref, curStride, refStride);
}

int CVideoFilter::MMXTFOneBlock3(unsigned char* cur, const unsigned char* older,
                                 const unsigned char* newer, int curStride, int refStride) {
  return VectorKernels().block3(cur, older, newer, curStride, refStride);
}

int CVideoFilter::MMXTFOneChrBlock2(unsigned char* cur1, const unsigned char* ref1, unsigned char* cur2,
                                    const unsigned char* ref2, int curStride, int refStride) {
  return VectorKernels().chr2(cur1, ref1, cur2, ref2, curStride, refStride);
}

int CVideoFilter::MMXTFOneChrBlock3(unsigned char* cur1, const unsigned char* older1,
                                    unsigned char* cur2, const unsigned char* older2,
                                    const unsigned char* newer1, const unsigned char* newer2,
                                    int curStride, int refStride) {
  return VectorKernels().chr3(cur1, older1, cur2, older2, newer1, newer2, curStride, refStride);
}
