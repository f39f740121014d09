// Packed RGB to RGB32: dispatch and the exported functions.
#include "convert/rgb_to_rgb32.h"

#include "common/cpu.h"
#include "common/parallel.h"
#include "lumoconv2/convert.h"

namespace lumoconv2 {

namespace {

// Runs the widest available kernel first, then narrower ones on what is left;
// pixels are independent, so a long run is split into bands across threads.
void RunChain(const RgbToRgb32RunFn (&kernels)[3], int srcBytes, const uint8_t* src, uint8_t* dst,
              int64_t n) {
  ForEachBand(n, BandGranule(1, 1), [&](int64_t first, int64_t end) {
    int64_t done = first;
    for (RgbToRgb32RunFn k : kernels) {
      if (!k || done == end) continue;
      done += k(src + done * srcBytes, dst + done * 4, end - done);
    }
  });
}

void WordsToRgb32(bool green6, const uint16_t* src, uint8_t* dst, int32_t width, int32_t height) {
  // One run of width * height words; a non-positive size converts nothing,
  // even when the product of two negative ones is positive.
  if (!src || !dst || width < 1 || height < 1) return;
  const int64_t n = int64_t{width} * height;
  const uint32_t impl = ActiveImplementations();
  RgbToRgb32RunFn kernels[3] = {nullptr, nullptr, green6 ? WordToRgb32Run_c<6> : WordToRgb32Run_c<5>};
  if (impl & kImplAvx2) kernels[0] = green6 ? Rgb565ToRgb32Run_avx2() : Rgb555ToRgb32Run_avx2();
  if (impl & kImplSse2) kernels[1] = green6 ? Rgb565ToRgb32Run_sse2() : Rgb555ToRgb32Run_sse2();
  RunChain(kernels, 2, reinterpret_cast<const uint8_t*>(src), dst, n);
}

}  // namespace

}  // namespace lumoconv2

extern "C" void RGB555ToRGB32(const uint16_t* src, uint8_t* dst, int32_t width, int32_t height) {
  lumoconv2::WordsToRgb32(false, src, dst, width, height);
}

extern "C" void RGB565ToRGB32(const uint16_t* src, uint8_t* dst, int32_t width, int32_t height) {
  lumoconv2::WordsToRgb32(true, src, dst, width, height);
}

extern "C" void RGB24ToRGB32(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                             int32_t flip) {
  using namespace lumoconv2;
  if (!src || !dst || width < 1 || height < 1) return;
  const uint32_t impl = ActiveImplementations();
  RgbToRgb32RunFn kernels[3] = {nullptr, nullptr, Rgb24ToRgb32Run_c};
  if (impl & kImplAvx2) kernels[0] = Rgb24ToRgb32Run_avx2();
  if (impl & kImplSse2) kernels[1] = Rgb24ToRgb32Run_sse2();
  if (!flip) {  // rows follow each other without gaps on both sides: one run
    RunChain(kernels, 3, src, dst, int64_t{width} * height);
    return;
  }
  ForEachBand(height, BandGranule(width, 1), [&](int64_t first, int64_t end) {
    for (int64_t row = first; row < end; ++row) {
      RunChain(kernels, 3, src + (height - 1 - row) * width * 3, dst + row * width * 4, width);
    }
  });
}
