// Packed RGB to RGB32: dispatch and the exported functions.
#include "convert/rgb_to_rgb32.h"

#include "common/parallel.h"
#include "lumoconv2/convert.h"

namespace lumoconv2 {

namespace {

// Runs the chosen kernel first, then narrower ones on what is left; pixels are
// independent, so a long run is split into bands across threads.
void RunChain(const ImplChain<RgbToRgb32RunFn>& kernels, int srcBytes, const uint8_t* src, uint8_t* dst,
              int64_t n) {
  ForEachBand(n, BandGranule(1, 1), [&](int64_t first, int64_t end) {
    int64_t done = first;
    for (int k = 0; k < kernels.count && done != end; ++k)
      done += kernels.fn[k](src + done * srcBytes, dst + done * 4, end - done);
  });
}

void WordsToRgb32(bool green6, const uint16_t* src, uint8_t* dst, int32_t width, int32_t height) {
  // One run of width * height words; a non-positive size converts nothing,
  // even when the product of two negative ones is positive.
  if (!src || !dst || width < 1 || height < 1) return;
  const int64_t n = int64_t{width} * height;
  RunChain(ChooseChain(green6 ? kRgb565ToRgb32Impls : kRgb555ToRgb32Impls), 2, reinterpret_cast<const uint8_t*>(src),
           dst, n);
}

}  // namespace

const ImplTable<RgbToRgb32RunFn> kRgb555ToRgb32Impls = {
    WordToRgb32Run_c<5>,
    LUMOCONV2_IMPL_SSE2(Rgb555ToRgb32Run_sse2),
    LUMOCONV2_IMPL_AVX2(Rgb555ToRgb32Run_avx2),
    LUMOCONV2_IMPL_AVX512(Rgb555ToRgb32Run_avx512),
    LUMOCONV2_IMPL_NEON(Rgb555ToRgb32Run_neon),
};
const ImplTable<RgbToRgb32RunFn> kRgb565ToRgb32Impls = {
    WordToRgb32Run_c<6>,
    LUMOCONV2_IMPL_SSE2(Rgb565ToRgb32Run_sse2),
    LUMOCONV2_IMPL_AVX2(Rgb565ToRgb32Run_avx2),
    LUMOCONV2_IMPL_AVX512(Rgb565ToRgb32Run_avx512),
    LUMOCONV2_IMPL_NEON(Rgb565ToRgb32Run_neon),
};
const ImplTable<RgbToRgb32RunFn> kRgb24ToRgb32Impls = {
    Rgb24ToRgb32Run_c,
    LUMOCONV2_IMPL_SSE2(Rgb24ToRgb32Run_sse2),
    LUMOCONV2_IMPL_AVX2(Rgb24ToRgb32Run_avx2),
    LUMOCONV2_IMPL_AVX512(Rgb24ToRgb32Run_avx512),
    LUMOCONV2_IMPL_NEON(Rgb24ToRgb32Run_neon),
};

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
  const ImplChain<RgbToRgb32RunFn> kernels = ChooseChain(kRgb24ToRgb32Impls);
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
