/*
 * Grades 4-byte pixels in place through per-channel tone curves, by two separate paths. The plain
 * variant does the look-up and mask multiply in its own scalar loop, while the other two variants
 * share one curve-only run picked from the table.
 */
#include "engine/curve_multiply.h"

#include "common/frame_size.h"

namespace lumoconv2 {

const ChannelWords& CurveMultiplyWords() {
  // Thread-safe, built once, kept for the process.
  static const ChannelWords* words = NewChannelWords(kCurveMultiplyBlue, kCurveMultiplyGreen, kCurveMultiplyRed);
  return *words;
}

void CurveMultiplyVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks) {
  const std::size_t n = PixelCount(width, height);
  const uint8_t* mask = masks[0];
  for (std::size_t i = 0; i < n; ++i) {
    uint8_t* p = frame + i * 4;
    const uint8_t* m = mask + i * 4;
    // Mask 255 still darkens slightly, as the shift divides by 256: curve value 200 gives 200 *
    // 255 >> 8 = 199. Byte 3 is never written.
    p[kBlue] = static_cast<uint8_t>(MulShr8(kCurveMultiplyBlue[p[kBlue]], m[kBlue]));
    p[kGreen] = static_cast<uint8_t>(MulShr8(kCurveMultiplyGreen[p[kGreen]], m[kGreen]));
    p[kRed] = static_cast<uint8_t>(MulShr8(kCurveMultiplyRed[p[kRed]], m[kRed]));
  }
}

void CurveOnlyRun_c(uint8_t* pixels, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) CurveOnlyPixel(pixels + i * 4);
}

// Slots are positional, so keep their order.
const ImplTable<CurveOnlyRunFn> kCurveOnlyRunImpls = {
    CurveOnlyRun_c,
    LUMOCONV2_IMPL_SSE2(CurveOnlyRun_sse2),
    nullptr,  // no AVX2 run: the SSE2 one serves
    LUMOCONV2_IMPL_NEON(CurveOnlyRun_neon),
};

void CurveOnlyRun(uint8_t* pixels, std::size_t count) { Choose(kCurveOnlyRunImpls)(pixels, count); }

// The mask array is never dereferenced, so it may be null.
void CurveMultiplyVariantMmx(unsigned char* frame, int width, int height, unsigned char**) {
  CurveOnlyRun(frame, PixelCount(width, height));
}

void CurveMultiplyVariantSse2(unsigned char* frame, int width, int height, unsigned char**) {
  CurveOnlyRun(frame, PixelCount(width, height));
}

}  // namespace lumoconv2
