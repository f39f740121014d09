#include "scale/new_scale_passes.h"

#include <cstdint>
#include <cstring>

#include "common/cpu.h"
#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>
#endif

#include "common/parallel.h"

namespace lumoconv2 {

namespace {

// Positions per tile of the scalar kernel: one contiguous blend per line (which
// the compiler vectorises for every pixel size), then the transposed stores.
constexpr unsigned kTileRun = 64;

// Destination rows per band: at most kMaxScaleLines, fewer when the band's
// intermediate, (W' + 3) lines of band pixels, would not stay in the core's
// cache between the two passes.
constexpr std::size_t kBandBytes = 192 * 1024;
// Source columns per vertical kernel call: long enough runs of each source row
// for the hardware prefetchers, short enough that the band's rows stay cached.
constexpr unsigned kColumnChunk = 1024;
// Destination columns per horizontal kernel call: each destination row gets
// whole cache lines per call.
constexpr unsigned kColumnGroup = 16;

inline unsigned Min(unsigned a, unsigned b) { return a < b ? a : b; }

// A working copy or kept result of at least this many bytes is written around
// the caches (CopyAround); smaller ones are likely still cached when read.
constexpr std::size_t kStreamBytes = 512 * 1024;

// Copies n bytes that the caller will not read again soon (the working copy,
// the kept result): with `stream`, by stores that bypass the caches, so that
// the copy neither reads its destination lines in first nor pushes the frame
// being scaled out of the caches.
inline void CopyAround(uint8_t* dst, const uint8_t* src, std::size_t n, bool stream) {
#if LUMOCONV2_ARCH_X86
  if (stream) {
    std::size_t head = (16 - (reinterpret_cast<std::uintptr_t>(dst) & 15)) & 15;
    if (head > n) head = n;
    std::memcpy(dst, src, head);
    std::size_t k = head;
    for (; k + 64 <= n; k += 64)
      for (std::size_t j = 0; j < 64; j += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + k + j),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k + j)));
    for (; k + 16 <= n; k += 16)
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k)));
    std::memcpy(dst + k, src + k, n - k);
    _mm_sfence();  // the streamed bytes are ordered before anything stored after
    return;
  }
#endif
  static_cast<void>(stream);
  std::memcpy(dst, src, n);
}

// Loads source rows into working rows 1..H' on demand and pads row 0 and rows
// H' + 1, H' + 2 once their originals are in.
class WorkLoader {
 public:
  WorkLoader(const ScalePassGeometry& g, std::size_t rowBytes)
      : g_(g), rowBytes_(rowBytes), stream_(rowBytes * g.srcHeight >= kStreamBytes) {}
  // Makes working rows 0..last hold their final bytes.
  void Ensure(uint32_t last) {
    const unsigned want = Min(last, g_.srcHeight);
    for (; loaded_ < want; ++loaded_) Copy(Row(loaded_ + 1), g_.src + loaded_ * g_.srcStride);
    if (!padded0_ && loaded_ >= 1) {
      Copy(Row(0), g_.src);
      padded0_ = true;
    }
    if (!paddedEnd_ && loaded_ == g_.srcHeight && last > g_.srcHeight) {
      const uint8_t* lastRow = g_.src + (g_.srcHeight - 1) * g_.srcStride;
      Copy(Row(g_.srcHeight + 1), lastRow);
      Copy(Row(g_.srcHeight + 2), lastRow);
      paddedEnd_ = true;
    }
  }
  // Loads share `part` of `parts` of the working copy, source rows
  // [H' * part / parts, H' * (part + 1) / parts), and the padding rows next to
  // it. The shares together give the bytes of Ensure(H' + 2) and touch
  // disjoint rows, so they may be loaded at the same time.
  void LoadShare(unsigned part, unsigned parts) const {
    const std::size_t h = g_.srcHeight;
    const std::size_t first = h * part / parts, end = h * (part + 1) / parts;
    for (std::size_t k = first; k < end; ++k) Copy(Row(k + 1), g_.src + k * g_.srcStride);
    if (part == 0) Copy(Row(0), g_.src);
    if (part + 1 == parts) {
      const uint8_t* lastRow = g_.src + (h - 1) * g_.srcStride;
      Copy(Row(h + 1), lastRow);
      Copy(Row(h + 2), lastRow);
    }
  }

 private:
  uint8_t* Row(std::size_t k) const { return g_.work + k * rowBytes_; }
  void Copy(uint8_t* row, const uint8_t* from) const { CopyAround(row, from, rowBytes_, stream_); }
  const ScalePassGeometry& g_;
  std::size_t rowBytes_;
  bool stream_;
  std::size_t loaded_ = 0;
  bool padded0_ = false, paddedEnd_ = false;
};

// Fills p, q, a, b for table entries e0..e0+count-1: line pointers of taps n and
// n + 1 (clamped to the padded lines), `offset` bytes into each line. With
// `direct`, padded line k is read where the working copy got it from: source
// line k - 1, clamped to 0..rounded - 1, `line` bytes apart.
inline void LineTaps(const uint8_t* base, std::size_t line, std::size_t offset, unsigned rounded, bool direct,
                     const uint16_t* weights, const uint32_t* indexes, unsigned e0, unsigned count,
                     const uint8_t** p, const uint8_t** q, uint16_t* a, uint16_t* b) {
  auto at = [&](uint64_t tap) {
    uint32_t k = PaddedTap(tap, rounded);
    if (direct) k = k == 0 ? 0 : k > rounded ? rounded - 1 : k - 1;
    return base + k * line + offset;
  };
  for (unsigned k = 0; k < count; ++k) {
    const std::size_t e = std::size_t{e0} + k;
    p[k] = at(indexes[e]);
    q[k] = at(indexes[e] + 1ull);
    a[k] = weights[e * 4];
    b[k] = weights[e * 4 + 1];
  }
}

// The image is worked in bands of destination rows. For each band, the
// vertical pass writes source column x of the band's rows to intermediate line
// x + 1 (lines of band * B bytes at the start of a region of g.temp), the
// intermediate is padded, and the horizontal pass writes the band's destination
// rows. With a source, the vertical pass reads the source rows themselves (the
// bytes the working copy receives, loaded just before). Bands are independent:
// with a thread pool in use, they go to separate tasks, each through the region
// of g.temp (which holds dstHeight / band of them) kept for the thread running
// it, or, with fewer regions than threads, runs of bands through a region per
// task; each task also loads a share of the working copy (from the source).
template <int B>
void Passes(const ScalePassGeometry& g, uint8_t* dst, ScaleLinesFn lines) {
  const std::size_t rowBytes = std::size_t{g.srcWidth} * B;
  const std::size_t dstRow = std::size_t{g.dstWidth} * B;
  WorkLoader loader(g, rowBytes);
  const bool direct = g.src != nullptr;
  const bool load = direct && !g.resultCopy;
  const bool streamResult = dstRow * g.dstHeight >= kStreamBytes;
  const uint8_t* vin = direct ? g.src : g.work;
  const std::size_t vline = direct ? g.srcStride : rowBytes;
  if (!direct) PadScaleLines(g.work, rowBytes, g.srcHeight);

  unsigned band = kMaxScaleLines;
  while (band > 4 && (std::size_t{g.srcWidth} + 3) * band * B > kBandBytes) band /= 2;
  band = Min(band, g.dstHeight);
  const std::size_t tempLine = std::size_t{band} * B;
  const std::size_t tempRegion = (std::size_t{g.srcWidth} + 3) * tempLine;
  const unsigned bands = (g.dstHeight + band - 1) / band;

  // The horizontal pass's taps through an intermediate region are the same for
  // every band: a thread that keeps its own region (below) also keeps its own
  // copy of them right after it, built at its first band, where g.temp has
  // room for one such area per thread.
  const std::size_t tapsAt = (tempRegion + alignof(const uint8_t*) - 1) & ~(alignof(const uint8_t*) - 1);
  const std::size_t tapsBytes = std::size_t{g.dstWidth} * (2 * sizeof(const uint8_t*) + 2 * sizeof(uint16_t));
  const std::size_t tempBytes = (std::size_t{g.srcWidth} + 3) * g.dstHeight * B;
  const auto tapsFit = [&](unsigned areas) { return (tapsAt + tapsBytes) * areas <= tempBytes; };
  struct Taps {
    const uint8_t** p;
    const uint8_t** q;
    uint16_t* a;
    uint16_t* b;
  };
  const auto tapsOf = [&](uint8_t* area) {
    Taps t;
    t.p = reinterpret_cast<const uint8_t**>(area + tapsAt);
    t.q = t.p + g.dstWidth;
    t.a = reinterpret_cast<uint16_t*>(t.q + g.dstWidth);
    t.b = t.a + g.dstWidth;
    return t;
  };

  // Bands first..end-1 through the intermediate at `temp`; `loadAhead` loads the
  // working copy just ahead of each band (single task only). With `taps`, the
  // horizontal taps come from the tables after the region (`*tapsBuilt` once
  // they are filled in).
  auto runBands = [&](unsigned first, unsigned end, uint8_t* temp, bool taps, bool* tapsBuilt, bool loadAhead) {
    const uint8_t* p[kMaxScaleLines];
    const uint8_t* q[kMaxScaleLines];
    uint16_t a[kMaxScaleLines], b[kMaxScaleLines];
    const Taps kept = taps ? tapsOf(temp) : Taps{};
    if (taps && !*tapsBuilt) {
      LineTaps(temp, tempLine, 0, g.srcWidth, false, g.horzWeight, g.horzIndex, 0, g.dstWidth, kept.p, kept.q,
               kept.a, kept.b);
      *tapsBuilt = true;
    }
    for (unsigned bi = first; bi < end; ++bi) {
      const unsigned i0 = bi * band;
      const unsigned rows = Min(band, g.dstHeight - i0);
      if (loadAhead) loader.Ensure(PaddedTap(g.vertIndex[i0 + rows - 1] + 1ull, g.srcHeight));
      // Columns in chunks, so the band's source rows are reused while cached.
      for (unsigned x0 = 0; x0 < g.srcWidth; x0 += kColumnChunk) {
        LineTaps(vin, vline, std::size_t{x0} * B, g.srcHeight, direct, g.vertWeight, g.vertIndex, i0, rows, p,
                 q, a, b);
        lines(p, q, a, b, rows, Min(kColumnChunk, g.srcWidth - x0), temp + (std::size_t{x0} + 1) * tempLine,
              tempLine);
      }
      PadScaleLines(temp, tempLine, g.srcWidth);
      for (unsigned j0 = 0; j0 < g.dstWidth; j0 += kColumnGroup) {
        const unsigned count = Min(kColumnGroup, g.dstWidth - j0);
        uint8_t* out = dst + std::size_t{i0} * dstRow + std::size_t{j0} * B;
        if (taps) {
          lines(kept.p + j0, kept.q + j0, kept.a + j0, kept.b + j0, count, rows, out, dstRow);
          continue;
        }
        LineTaps(temp, tempLine, 0, g.srcWidth, false, g.horzWeight, g.horzIndex, j0, count, p, q, a, b);
        lines(p, q, a, b, count, rows, out, dstRow);
      }
      if (direct && g.resultCopy)
        CopyAround(g.resultCopy + std::size_t{i0} * dstRow, dst + std::size_t{i0} * dstRow, rows * dstRow,
                   streamResult);
    }
  };

  const unsigned regions = g.dstHeight / band;
  const unsigned threads = static_cast<unsigned>(CurrentThreadCount());
  bool tapsBuilt[kMaxPoolThreads] = {};
  if (threads > 1 && regions >= threads && bands >= 2) {
    // A band per task, through the intermediate region of the thread that runs
    // it: each thread reuses one region, which stays in its cache, and the
    // threads finish within a band of each other. The task's share of the
    // working copy is loaded first, as a single thread loads it ahead of each
    // band: about the source rows the band reads, which the copy brings into
    // the cache.
    const bool taps = tapsFit(threads);
    const std::size_t area = taps ? tapsAt + tapsBytes : tempRegion;
    RunTasksOnSlots(static_cast<int>(bands), [&](int t, int slot) {
      if (load) loader.LoadShare(static_cast<unsigned>(t), bands);
      runBands(static_cast<unsigned>(t), static_cast<unsigned>(t) + 1, g.temp + slot * area, taps, &tapsBuilt[slot],
               false);
    });
    return;
  }
  if (threads > 1 && regions >= 2 && bands >= 2) {
    // Bands cost alike: about four runs of them per thread keep the threads
    // busy to the end.
    const unsigned tasks = Min(regions, Min(bands, threads * 4));
    RunTasks(static_cast<int>(tasks), [&](int t) {
      runBands(bands * t / tasks, bands * (t + 1) / tasks, g.temp + t * tempRegion, false, nullptr, false);
      if (load) loader.LoadShare(static_cast<unsigned>(t), tasks);
    });
    return;
  }
  runBands(0, bands, g.temp, tapsFit(1), &tapsBuilt[0], load);
  // The whole source is loaded, whatever rows this geometry used.
  if (load) loader.Ensure(g.srcHeight + 2);
}

}  // namespace

template <int B>
void ScaleLines_c(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                  unsigned lines, unsigned run, uint8_t* out, std::size_t outStride) {
  uint8_t tile[kMaxScaleLines][kTileRun * B];
  for (unsigned t0 = 0; t0 < run; t0 += kTileRun) {
    const unsigned n = Min(kTileRun, run - t0);
    for (unsigned k = 0; k < lines; ++k) {
      const uint8_t* pk = p[k] + std::size_t{t0} * B;
      const uint8_t* qk = q[k] + std::size_t{t0} * B;
      for (unsigned e = 0; e < n * B; ++e) tile[k][e] = BlendTaps(pk[e], qk[e], a[k], b[k]);
    }
    for (unsigned t = 0; t < n; ++t) {
      uint8_t* o = out + (std::size_t{t0} + t) * outStride;
      for (unsigned k = 0; k < lines; ++k) std::memcpy(o + k * B, &tile[k][t * B], B);
    }
  }
}

template void ScaleLines_c<1>(const uint8_t* const*, const uint8_t* const*, const uint16_t*, const uint16_t*,
                              unsigned, unsigned, uint8_t*, std::size_t);
template void ScaleLines_c<3>(const uint8_t* const*, const uint8_t* const*, const uint16_t*, const uint16_t*,
                              unsigned, unsigned, uint8_t*, std::size_t);
template void ScaleLines_c<4>(const uint8_t* const*, const uint8_t* const*, const uint16_t*, const uint16_t*,
                              unsigned, unsigned, uint8_t*, std::size_t);

void PadScaleLines(uint8_t* base, std::size_t lineBytes, unsigned rounded) {
  std::memcpy(base, base + lineBytes, lineBytes);
  std::memcpy(base + (std::size_t{rounded} + 1) * lineBytes, base + std::size_t{rounded} * lineBytes, lineBytes);
  std::memcpy(base + (std::size_t{rounded} + 2) * lineBytes, base + std::size_t{rounded} * lineBytes, lineBytes);
}

const ImplTable<ScaleLinesFn> kScaleLines1Impls = {
    ScaleLines_c<1>,
    LUMOCONV2_IMPL_SSE2(ScaleLines1_sse2),
    LUMOCONV2_IMPL_AVX2(ScaleLines1_avx2),
    LUMOCONV2_IMPL_NEON(ScaleLines1_neon),
};
const ImplTable<ScaleLinesFn> kScaleLines3Impls = {
    ScaleLines_c<3>,
    LUMOCONV2_IMPL_SSE2(ScaleLines3_sse2),
    LUMOCONV2_IMPL_AVX2(ScaleLines3_avx2),
    LUMOCONV2_IMPL_NEON(ScaleLines3_neon),
};
const ImplTable<ScaleLinesFn> kScaleLines4Impls = {
    ScaleLines_c<4>,
    LUMOCONV2_IMPL_SSE2(ScaleLines4_sse2),
    LUMOCONV2_IMPL_AVX2(ScaleLines4_avx2),
    LUMOCONV2_IMPL_AVX512(ScaleLines4_avx512),
    LUMOCONV2_IMPL_NEON(ScaleLines4_neon),
};

namespace {

void RunScalePassesUnder(const ScalePassGeometry& g, int bytesPerPixel, uint8_t* dst, uint32_t active) {
  switch (bytesPerPixel) {
    case 1: Passes<1>(g, dst, Choose(kScaleLines1Impls, active)); break;
    case 3: Passes<3>(g, dst, Choose(kScaleLines3Impls, active)); break;
    default: Passes<4>(g, dst, Choose(kScaleLines4Impls, active)); break;
  }
}

}  // namespace

void RunScalePasses_c(const ScalePassGeometry& g, int bytesPerPixel, uint8_t* dst) {
  RunScalePassesUnder(g, bytesPerPixel, dst, 0);
}

void RunScalePasses(const ScalePassGeometry& g, int bytesPerPixel, uint8_t* dst) {
  RunScalePassesUnder(g, bytesPerPixel, dst, ActiveImplementations());
}

void HalveDirect80x60(const uint8_t* src, uint8_t* dst, unsigned rows) {
  for (unsigned k = 0; k < rows; ++k) {
    const uint8_t* s0 = src + 2 * k * 80;
    const uint8_t* s1 = s0 + 80;
    for (unsigned j = 0; j < 40; ++j)
      dst[k * 40 + j] = static_cast<uint8_t>((s0[2 * j] + s0[2 * j + 1] + s1[2 * j] + s1[2 * j + 1]) >> 2);
  }
}

}  // namespace lumoconv2
