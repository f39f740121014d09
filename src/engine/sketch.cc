#include "engine/sketch.h"

#include "common/parallel.h"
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

// On a thread pool, in three passes of row bands: the negative of every row
// into slot 2, the blur of slot 2 into the start of slot 3 (each band with its
// own column sums after the blurred plane), and the finish from slot 3. The
// bytes are those of the single pass.
void RunSketchSplit(const SketchRows& rows, int height, uint8_t* blurred, int box) {
  const int width = static_cast<int>(rows.width);
  const std::size_t count = rows.width * static_cast<std::size_t>(height);
  const int64_t granule = BandGranule(width, 1);
  ForEachBand(height, granule, [&](int64_t first, int64_t end) {
    rows.negative(rows.frame + first * width * 4, rows.plane + first * width,
                   static_cast<std::size_t>(end - first) * rows.width);
  });
  // Slot 3 holds count * 4 bytes: the blurred plane, then room for
  // 3 * count / (2 * width) bands of column sums.
  const BoxBlurRowOps& ops = *Choose(kBoxBlurRowOpsImpls);
  const int64_t bandLimit = static_cast<int64_t>((3 * count - 64) / (rows.width * 2 + 64));
  int64_t bands = static_cast<int64_t>(CurrentThreadCount()) * 4;
  bands = bands < bandLimit ? bands : bandLimit;
  bands = bands < height ? bands : height;
  uint8_t* sums = blurred + ((count + 63) & ~std::size_t{63});
  const std::size_t sumBytes = (rows.width * 2 + 63) & ~std::size_t{63};
  RunTasks(static_cast<int>(bands), [&](int i) {
    const int first = static_cast<int>(height * i / bands), end = static_cast<int>(height * (i + 1) / bands);
    BoxBlurRows(ops, rows.plane, blurred, width, height, box, first, end,
                reinterpret_cast<uint16_t*>(sums + sumBytes * i));
  });
  ForEachBand(height, granule, [&](int64_t first, int64_t end) {
    const std::size_t at = static_cast<std::size_t>(first) * rows.width;
    rows.finish(rows.frame + at * 4, blurred + at, rows.mask0 + at * 4, rows.mask1 + at * 4,
                static_cast<std::size_t>(end - first) * rows.width, rows.opaque);
  });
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
  if (CurrentThreadCount() > 1 && BoxBlurHasInterior(width, height, box)) {
    RunSketchSplit(rows, height, masks[3], box);
  } else if (BoxBlurWorkBytes(width, box) <= count * 4) {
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
    LUMOCONV2_IMPL_NEON(SketchNegative_neon),
};
const ImplTable<SketchFinishFn> kColorSketchFinishImpls = {
    ColorSketchFinish_c,
    LUMOCONV2_IMPL_SSE2(ColorSketchFinish_sse2),
    LUMOCONV2_IMPL_AVX2(ColorSketchFinish_avx2),
    LUMOCONV2_IMPL_NEON(ColorSketchFinish_neon),
};
const ImplTable<SketchFinishFn> kGraySketchFinishImpls = {
    GraySketchFinish_c,
    LUMOCONV2_IMPL_SSE2(GraySketchFinish_sse2),
    LUMOCONV2_IMPL_AVX2(GraySketchFinish_avx2),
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
