#include "engine/curve_multiply.h"

#include "common/cpu.h"

namespace lumoconv2 {

namespace {

std::size_t PixelCount(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

const CurveWords* BuildWords() {
  auto* w = new CurveWords;
  for (int g = 0; g < 256; ++g)
    for (int b = 0; b < 256; ++b)
      w->blueGreen[g * 256 + b] =
          static_cast<uint16_t>(kCurveMultiplyBlue[b] | (static_cast<unsigned>(kCurveMultiplyGreen[g]) << 8));
  for (int r = 0; r < 256; ++r) w->red[r] = static_cast<uint32_t>(kCurveMultiplyRed[r]) << 16;
  return w;
}

}  // namespace

const CurveWords& CurveMultiplyWords() {
  static const CurveWords* words = BuildWords();  // thread-safe, built once, kept for the process
  return *words;
}

void CurveMultiplyPlain(unsigned char* frame, int width, int height, unsigned char** masks) {
  const std::size_t n = PixelCount(width, height);
  const uint8_t* mask = masks[0];
  for (std::size_t i = 0; i < n; ++i) {
    uint8_t* p = frame + i * 4;
    const uint8_t* m = mask + i * 4;
    p[kBlue] = static_cast<uint8_t>(MulShr8(kCurveMultiplyBlue[p[kBlue]], m[kBlue]));
    p[kGreen] = static_cast<uint8_t>(MulShr8(kCurveMultiplyGreen[p[kGreen]], m[kGreen]));
    p[kRed] = static_cast<uint8_t>(MulShr8(kCurveMultiplyRed[p[kRed]], m[kRed]));
  }
}

void CurveOnlyRun_c(uint8_t* pixels, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) CurveOnlyPixel(pixels + i * 4);
}

void CurveOnlyRun(uint8_t* pixels, std::size_t count) {
#if LUMOCONV2_ARCH_X86
  if (UseSse2()) return CurveOnlyRun_sse2(pixels, count);
#endif
  CurveOnlyRun_c(pixels, count);
}

void CurveMultiplyMmx(unsigned char* frame, int width, int height, unsigned char**) {
  CurveOnlyRun(frame, PixelCount(width, height));
}

void CurveMultiplySse2(unsigned char* frame, int width, int height, unsigned char**) {
  CurveOnlyRun(frame, PixelCount(width, height));
}

}  // namespace lumoconv2
