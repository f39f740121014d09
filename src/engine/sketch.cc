#include "engine/sketch.h"

#include <atomic>
#include <cstring>

#include "common/parallel.h"
#include "common/spin_wait.h"
#include "engine/box_blur.h"

namespace lumoconv2 {

namespace {

struct SketchRows {
  uint8_t* frame;
  uint8_t* plane;
  const uint8_t* mask0;
  const uint8_t* mask1;
  std::size_t width;
  SketchNegativeFn negative;
  SketchFinishFn finish;
  bool opaque;
};

void ProduceRow(void* ctx, int row) {
  const SketchRows& s = *static_cast<const SketchRows*>(ctx);
  const std::size_t at = static_cast<std::size_t>(row) * s.width;
  s.negative(s.frame + at * 4, s.plane + at, s.width);
}

void FinishRow(void* ctx, int row) {
  const SketchRows& s = *static_cast<const SketchRows*>(ctx);
  const std::size_t at = static_cast<std::size_t>(row) * s.width;
  s.finish(s.frame + at * 4, s.plane + at, s.mask0 + at * 4, s.mask1 + at * 4, s.width, s.opaque);
}

// One band of rows [first, end) on a thread pool, in one pass like the single
// thread's: each negative row is made just before the blur reads it, into a
// ring of n + 1 rows that stays in cache, and each row is blurred into a row
// buffer and finished at once. The blur also reads the h rows on either side,
// and the first h rows of a band are the rows on the far side of the band
// above. Those 2h rows at each band boundary go to slot 2, all made by the
// band above first of all: its own last rows, and the next band's first rows
// from frame rows that band leaves unfinished until they are read. Every band
// has at least n rows, so the rows on either side lie in the neighbouring
// band. A band waits only for the one above it (RunTasks starts bands in
// order), and only for those rows. The bytes are those of the single pass.
struct SketchBands {
  const SketchRows* rows;
  const BoxBlurRowOps* ops;
  int height, box, bands;
  uint8_t* work;  // per band: SketchBandLayout
  struct alignas(64) Ready {
    std::atomic<int> value;
  } * ready;  // band i's boundary rows below it are in slot 2
};

// A band's work area: the ring of n + 1 negative rows, the column sums and one
// blurred row, each part 64-byte aligned.
struct SketchBandLayout {
  std::size_t columnsAt, blurredAt, bytes;
  SketchBandLayout(std::size_t width, int box) {
    const auto aligned = [](std::size_t v) { return (v + 63) & ~std::size_t{63}; };
    columnsAt = aligned((static_cast<std::size_t>(box) + 1) * width);
    blurredAt = columnsAt + aligned(width * 2);
    bytes = blurredAt + aligned(width);
  }
};

void RunSketchBand(const SketchBands& b, int i) {
  const SketchRows& s = *b.rows;
  const int height = b.height, h = b.box / 2;
  const std::size_t w = s.width;
  const int first = static_cast<int>(int64_t{height} * i / b.bands);
  const int end = static_cast<int>(int64_t{height} * (i + 1) / b.bands);
  const SketchBandLayout layout(w, b.box);
  uint8_t* ring = b.work + layout.bytes * i;
  uint16_t* columns = reinterpret_cast<uint16_t*>(ring + layout.columnsAt);
  uint8_t* blurred = ring + layout.blurredAt;
  const auto negative = [&](int r, uint8_t* out) { s.negative(s.frame + r * w * 4, out, w); };
  // Rows [head, tail) are made in the ring, the others are in slot 2.
  const int head = i > 0 ? first + h : first, tail = i + 1 < b.bands ? end - h : end;
  for (int r = tail; r < end + h && r < height; ++r) negative(r, s.plane + r * w);
  b.ready[i].value.store(1, std::memory_order_release);
  if (i > 0) SpinUntil([&] { return b.ready[i - 1].value.load(std::memory_order_acquire) != 0; });

  // Ring row (r - head) % (n + 1) holds row r: the rows y - h - 1 .. y + h a
  // step of the blur reads lie in distinct ring rows.
  const std::size_t ringRows = static_cast<std::size_t>(b.box) + 1;
  int produced = head;
  const auto row = [&](int r) -> const uint8_t* {
    if (r < head || r >= tail) return s.plane + r * w;
    for (; produced <= r; ++produced) negative(produced, ring + static_cast<std::size_t>(produced - head) % ringRows * w);
    return ring + static_cast<std::size_t>(r - head) % ringRows * w;
  };
  const int top = first > h ? first : h, bottom = end < height - h ? end : height - h;
  for (int y = first; y < end; ++y) {
    const uint8_t* source = row(y);
    if (y >= top && y < bottom) {
      if (y == top) {
        std::memset(columns, 0, w * sizeof(uint16_t));
        for (int r = y - h; r <= y + h; ++r) b.ops->addRow(columns, row(r), static_cast<int>(w));
      } else {
        b.ops->slideRows(columns, row(y + h), row(y - h - 1), static_cast<int>(w));
      }
      // Columns nearer than h to an edge keep their negative bytes.
      std::memcpy(blurred, source, static_cast<std::size_t>(h));
      std::memcpy(blurred + w - h, source + w - h, static_cast<std::size_t>(h));
      b.ops->rowMeans(blurred, columns, static_cast<int>(w), b.box, BoxBlurReciprocal(b.box));
      source = blurred;
    }
    s.finish(s.frame + y * w * 4, source, s.mask0 + y * w * 4, s.mask1 + y * w * 4, w, s.opaque);
  }
}

// Bands of at least `box` rows, about four per thread; false when the frame
// has too few rows for two, or slot 3 lacks room for their buffers.
bool RunSketchSplit(const SketchRows& rows, int height, uint8_t* work, int box) {
  constexpr int kMaxBands = 64;
  int bands = CurrentThreadCount() * 4;
  bands = bands < height / box ? bands : height / box;
  bands = bands < kMaxBands ? bands : kMaxBands;
  const std::size_t bandBytes = SketchBandLayout(rows.width, box).bytes;
  const std::size_t slotBytes = rows.width * static_cast<std::size_t>(height) * 4;
  if (bands < 2 || bandBytes * static_cast<std::size_t>(bands) + 64 > slotBytes) return false;
  // Slot 3 starts 64-byte aligned (the engine's blocks are page aligned; the
  // rounding below keeps other callers' buffers safe too).
  uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<std::uintptr_t>(work) + 63) & ~std::uintptr_t{63});
  SketchBands::Ready ready[kMaxBands];
  for (int i = 0; i < bands; ++i) ready[i].value.store(0, std::memory_order_relaxed);
  const SketchBands b{&rows, Choose(kBoxBlurRowOpsImpls), height, box, bands, base, ready};
  RunTasks(bands, [&b](int i) { RunSketchBand(b, i); });
  return true;
}

// One pass over the rows: the negative of each row (slot 2) is made just before
// the blur (work area in slot 3) first reads it, and each row is finished as
// soon as its blurred bytes are final, while the frame rows are still in cache.
// The negative reads frame rows at most n / 2 rows ahead of the finished ones.
void RunSketch(unsigned char* frame, int width, int height, unsigned char** masks, int box,
               const ImplTable<SketchFinishFn>& finishes, bool opaque) {
  if (width <= 0 || height <= 0) return;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const SketchNegativeFn negative = Choose(kSketchNegativeImpls);
  const SketchFinishFn finish = Choose(finishes);
  SketchRows rows{frame, masks[2], masks[0], masks[1], static_cast<std::size_t>(width), negative, finish, opaque};
  if (CurrentThreadCount() > 1 && BoxBlurHasInterior(width, height, box) &&
      RunSketchSplit(rows, height, masks[3], box)) {
    return;
  }
  if (BoxBlurWorkBytes(width, box) <= count * 4) {
    const BoxBlurRowHooks hooks{ProduceRow, FinishRow, &rows};
    BoxBlurPlaneWithWork(rows.plane, width, height, box, masks[3], &hooks);
  } else {  // only without an interior (the work area fits whenever height >= box)
    negative(frame, rows.plane, count);
    finish(frame, rows.plane, masks[0], masks[1], count, opaque);
  }
}

struct PairTable {
  uint8_t value[65536 + 4];  // padded: 4-byte gathers may read the last index
};

template <class Curve>
PairTable* BuildPairTable(Curve curve) {
  PairTable* t = new PairTable{};  // process-wide, never freed
  for (int b = 0; b < 256; ++b)
    for (int c = 0; c < 256; ++c) t->value[b * 256 + c] = curve(Dodge(c, b));
  return t;
}

}  // namespace

const ImplTable<SketchNegativeFn> kSketchNegativeImpls = {
    SketchNegative_c,
    LUMOCONV2_IMPL_SSE2(SketchNegative_sse2),
    LUMOCONV2_IMPL_AVX2(SketchNegative_avx2),
    LUMOCONV2_IMPL_AVX512(SketchNegative_avx512),
    LUMOCONV2_IMPL_NEON(SketchNegative_neon),
};
const ImplTable<SketchFinishFn> kColorSketchFinishImpls = {
    ColorSketchFinish_c,
    LUMOCONV2_IMPL_SSE2(ColorSketchFinish_sse2),
    LUMOCONV2_IMPL_AVX2(ColorSketchFinish_avx2),
    LUMOCONV2_IMPL_AVX512(ColorSketchFinish_avx512),
    LUMOCONV2_IMPL_NEON(ColorSketchFinish_neon),
};
const ImplTable<SketchFinishFn> kGraySketchFinishImpls = {
    GraySketchFinish_c,
    LUMOCONV2_IMPL_SSE2(GraySketchFinish_sse2),
    LUMOCONV2_IMPL_AVX2(GraySketchFinish_avx2),
    LUMOCONV2_IMPL_AVX512(GraySketchFinish_avx512),
    LUMOCONV2_IMPL_NEON(GraySketchFinish_neon),
};

const uint8_t* GraySketchDodgeCurve() {
  static const PairTable* table = BuildPairTable([](int v) { return kGraySketchCurve[v]; });
  return table->value;
}

const uint8_t* ColorSketchDodgeFirstCurve() {
  static const PairTable* table = BuildPairTable([](int v) { return kColorSketchFirstCurve[v]; });
  return table->value;
}

const SketchCurveWords& ColorSketchSecondWords() {
  static const SketchCurveWords words = [] {
    SketchCurveWords w{};
    for (int v = 0; v < 256; ++v) {
      w.channel[0][v] = kColorSketchSecondBlue[v];
      w.channel[1][v] = static_cast<uint32_t>(kColorSketchSecondGreen[v]) << 8;
      w.channel[2][v] = static_cast<uint32_t>(kColorSketchSecondRed[v]) << 16;
    }
    return w;
  }();
  return words;
}

void SketchNegative_c(const uint8_t* frame, uint8_t* plane, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) plane[i] = static_cast<uint8_t>(255 - GreyLevelOf(frame + i * 4));
}

void ColorSketchFinish_c(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                         std::size_t count, bool opaque) {
  for (std::size_t i = 0; i < count; ++i) {
    uint8_t* p = frame + i * 4;
    ColorSketchPixel(p, plane[i], mask0 + i * 4, mask1 + i * 4);
    if (opaque) p[3] = 255;
  }
}

void GraySketchFinish_c(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                        std::size_t count, bool opaque) {
  for (std::size_t i = 0; i < count; ++i) {
    uint8_t* p = frame + i * 4;
    GraySketchPixel(p, plane[i], mask0[i * 4], mask1[i * 4]);
    if (opaque) p[3] = 255;
  }
}

void ColorSketchVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks) {
  RunSketch(frame, width, height, masks, kColorSketchBox, kColorSketchFinishImpls, false);
}
void ColorSketchVariantSse(unsigned char* frame, int width, int height, unsigned char** masks) {
  RunSketch(frame, width, height, masks, kColorSketchBox, kColorSketchFinishImpls, true);
}
void ColorSketchVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks) {
  RunSketch(frame, width, height, masks, kColorSketchBox, kColorSketchFinishImpls, true);
}

void GraySketchVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks) {
  RunSketch(frame, width, height, masks, kGraySketchBox, kGraySketchFinishImpls, false);
}
void GraySketchVariantSse(unsigned char* frame, int width, int height, unsigned char** masks) {
  RunSketch(frame, width, height, masks, kGraySketchBox, kGraySketchFinishImpls, true);
}
void GraySketchVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks) {
  RunSketch(frame, width, height, masks, kGraySketchBox, kGraySketchFinishImpls, true);
}

}  // namespace lumoconv2
