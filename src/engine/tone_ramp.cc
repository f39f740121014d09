/*
 * Applies the tone ramp to a whole frame in place. The variant entry points differ only in whether
 * alpha is forced to 255, and share one path that picks a kernel from the table. The scalar kernel
 * evaluates the formula per pixel, while the pair table holds the same results ready-made.
 */
#include "engine/tone_ramp.h"


namespace lumoconv2 {

namespace {

void Run(unsigned char* frame, int width, int height, unsigned char** masks, bool opaque) {
  if (width <= 0 || height <= 0) return;
  // Widened before multiplying, so a large frame cannot overflow int.
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  Choose(kToneRampRunImpls)(frame, masks[0], count, opaque);
}

struct PairWords {
  uint32_t word[65536];
};

}  // namespace

const ImplTable<ToneRampRunFn> kToneRampRunImpls = {
    ToneRampRun_c,
    LUMOCONV2_IMPL_SSE2(ToneRampRun_sse2),
    LUMOCONV2_IMPL_AVX2(ToneRampRun_avx2),
    LUMOCONV2_IMPL_NEON(ToneRampRun_neon),
};

const uint32_t* ToneRampPairWords() {
  static const PairWords* table = [] {
    PairWords* t = new PairWords;  // process-wide, never freed
    for (int r = 0; r < 256; ++r)
      for (int b = 0; b < 256; ++b) {
        const int y = ToneRampIntensity(b, r);
        // The top byte stays 0, so a kernel can OR the alpha in.
        t->word[b + 256 * r] = kToneRampBlue[y] | (uint32_t{kToneRampGreen[y]} << 8) | (uint32_t{kToneRampRed[y]} << 16);
      }
    return t;
  }();
  return table->word;
}

// Also finishes the pixels the vector kernels leave over, so count may be 0.
void ToneRampRun_c(uint8_t* frame, const uint8_t* mask, std::size_t count, bool opaque) {
  for (std::size_t i = 0; i < count; ++i) {
    uint8_t* p = frame + i * 4;
    ToneRampPixel(p, mask + i * 4);
    if (opaque) p[3] = 255;
  }
}

void ToneRampVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks) {
  Run(frame, width, height, masks, false);
}
void ToneRampVariantMmx(unsigned char* frame, int width, int height, unsigned char** masks) {
  Run(frame, width, height, masks, true);
}
void ToneRampVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks) {
  Run(frame, width, height, masks, true);
}

}  // namespace lumoconv2
