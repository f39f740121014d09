#include "engine/sketch.h"

#include "common/cpu.h"
#include "engine/box_blur.h"

namespace lumoconv2 {

namespace {

using FinishRun = void (*)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, std::size_t, bool);
struct FinishRuns {
  FinishRun c, sse2, avx2;
};
constexpr FinishRuns kColorFinish = {ColorSketchFinish_c, ColorSketchFinish_sse2, ColorSketchFinish_avx2};
constexpr FinishRuns kGrayFinish = {GraySketchFinish_c, GraySketchFinish_sse2, GraySketchFinish_avx2};

void SketchNegative(const uint8_t* frame, uint8_t* plane, std::size_t count) {
#if LUMOCONV2_ARCH_X86
  if (UseAvx2()) return SketchNegative_avx2(frame, plane, count);
  if (UseSse2()) return SketchNegative_sse2(frame, plane, count);
#endif
  SketchNegative_c(frame, plane, count);
}

// Negative plane in slot 2, blur with slot 3 as its work area, then the finish.
void RunSketch(unsigned char* frame, int width, int height, unsigned char** masks, int box,
               const FinishRuns& runs, bool opaque) {
  if (width <= 0 || height <= 0) return;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  uint8_t* plane = masks[2];
  SketchNegative(frame, plane, count);
  if (BoxBlurWorkBytes(width, box) <= count * 4) {
    BoxBlurPlaneWithWork(plane, width, height, box, masks[3]);
  } else {
    BoxBlurPlane(plane, width, height, box);  // cannot happen with an interior; kept for safety
  }
  FinishRun finish = runs.c;
#if LUMOCONV2_ARCH_X86
  if (UseAvx2()) {
    finish = runs.avx2;
  } else if (UseSse2()) {
    finish = runs.sse2;
  }
#endif
  finish(frame, plane, masks[0], masks[1], count, opaque);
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

void ColorSketchPlain(unsigned char* frame, int width, int height, unsigned char** masks) {
  RunSketch(frame, width, height, masks, kColorSketchBox, kColorFinish, false);
}
void ColorSketchSse(unsigned char* frame, int width, int height, unsigned char** masks) {
  RunSketch(frame, width, height, masks, kColorSketchBox, kColorFinish, true);
}
void ColorSketchSse2(unsigned char* frame, int width, int height, unsigned char** masks) {
  RunSketch(frame, width, height, masks, kColorSketchBox, kColorFinish, true);
}

void GraySketchPlain(unsigned char* frame, int width, int height, unsigned char** masks) {
  RunSketch(frame, width, height, masks, kGraySketchBox, kGrayFinish, false);
}
void GraySketchSse(unsigned char* frame, int width, int height, unsigned char** masks) {
  RunSketch(frame, width, height, masks, kGraySketchBox, kGrayFinish, true);
}
void GraySketchSse2(unsigned char* frame, int width, int height, unsigned char** masks) {
  RunSketch(frame, width, height, masks, kGraySketchBox, kGrayFinish, true);
}

}  // namespace lumoconv2
