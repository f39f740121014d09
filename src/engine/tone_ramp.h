// Tone-ramp look (FT_ToneRamp): blue and red, each darkened part-way by the
// mask, go through contrast pre-curves and mix into one intensity that picks
// the output colour from a fixed brown-to-cream ramp. Green does not count.
#ifndef LUMOCONV2_ENGINE_TONE_RAMP_H
#define LUMOCONV2_ENGINE_TONE_RAMP_H

#include <cstddef>
#include <cstdint>

#include "common/impl_table.h"
#include "common/isa_namespace.h"
#include "lumoconv2/types.h"

namespace lumoconv2 {

extern const uint8_t kToneRampBluePre[256];
extern const uint8_t kToneRampRedPre[256];
extern const uint8_t kToneRampBlue[256];
extern const uint8_t kToneRampGreen[256];
extern const uint8_t kToneRampRed[256];

LUMOCONV2_ISA_BEGIN
// Five eighths of the mask-multiplied channel plus three eighths of the channel: 0..254.
inline int ToneRampMix(int channel, int mask) { return (80 * ((mask * channel) >> 8) + 48 * channel) >> 7; }

// Intensity 0..255 from the pre-curved mixes (weights 25 + 103 = 128).
inline int ToneRampIntensity(int blueMix, int redMix) {
  return (25 * kToneRampBluePre[blueMix] + 103 * kToneRampRedPre[redMix]) >> 7;
}

// One pixel; alpha is not touched.
inline void ToneRampPixel(uint8_t* p, const uint8_t* mask) {
  const int y = ToneRampIntensity(ToneRampMix(p[0], mask[0]), ToneRampMix(p[2], mask[2]));
  p[0] = kToneRampBlue[y];
  p[1] = kToneRampGreen[y];
  p[2] = kToneRampRed[y];
}
LUMOCONV2_ISA_END

// Output words (B | G << 8 | R << 16) for every pair of mixes, indexed by
// blueMix + 256 * redMix (65536 words, built once): the whole look is then one
// look-up per pixel.
const uint32_t* ToneRampPairWords();

// Variant kernels (FilterKernel, mask in slot 0). MMX and SSE2 give the plain
// bytes with alpha set to 255.
void ToneRampVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks);
void ToneRampVariantMmx(unsigned char* frame, int width, int height, unsigned char** masks);
void ToneRampVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks);

// `count` pixels; with `opaque` alpha becomes 255, else it is kept.
void ToneRampRun_c(uint8_t* frame, const uint8_t* mask, std::size_t count, bool opaque);
void ToneRampRun_sse2(uint8_t* frame, const uint8_t* mask, std::size_t count, bool opaque);
void ToneRampRun_avx2(uint8_t* frame, const uint8_t* mask, std::size_t count, bool opaque);
void ToneRampRun_neon(uint8_t* frame, const uint8_t* mask, std::size_t count, bool opaque);
using ToneRampRunFn = void (*)(uint8_t* frame, const uint8_t* mask, std::size_t count, bool opaque);
extern const ImplTable<ToneRampRunFn> kToneRampRunImpls;

}  // namespace lumoconv2

#endif
