// Hue colourise look (FT_HueColorize): each frame pixel keeps its largest
// channel as value and takes hue and saturation from mask 0, then mask 1 is
// overlaid and mask 2 screened over it.
//
// HueSat, the form mask 0 takes after MaskToHueSat: a 32-bit little-endian word,
// bits 0-15 hue 0..4095 (a full turn; red 0, green 1365, blue 2730), bits 16-31
// saturation 0..4096.
#ifndef LUMOCONV2_ENGINE_HUE_COLORIZE_H
#define LUMOCONV2_ENGINE_HUE_COLORIZE_H

#include <cstddef>
#include <cstdint>

#include "common/impl_table.h"
#include "common/isa_namespace.h"
#include "lumoconv2/types.h"
#include "primitives/pixel_ops.h"

namespace lumoconv2 {

// HueSat of one B, G, R pixel (integer divisions; grey and black give 0).
uint32_t HueSatOf(int blue, int green, int red);

// Mask preprocessor: converts fitted mask 0 to HueSat in place.
void MaskToHueSat(int width, int height, unsigned char** masks);

// Pixel (B, G, R, byte 3) for a HueSat and a 12-bit value value16 = V * 16.
// Saturation 0 gives grey V with byte 3 = 0 (the kernels keep the frame's own
// byte 3 then); otherwise byte 3 is 0. Hue above 4095 and saturation above 4096
// count as 4095 and 4096.
uint32_t HsvToPixel(uint32_t hueSat, uint32_t value16);

LUMOCONV2_ISA_BEGIN
// Overlay of layer b on a (threshold a <= 128, shifts by 7); the screen that
// follows it is Screen8.
inline int HueOverlay(int a, int b) {
  return a <= 128 ? (a * b) >> 7 : 255 - (((255 - a) * (255 - b)) >> 7);
}

// Colour step of one pixel: the frame pixel recoloured from its HueSat.
inline void HueColorPixel(uint8_t* p, uint32_t hueSat) {
  int v = p[0] > p[1] ? p[0] : p[1];
  if (p[2] > v) v = p[2];
  const uint32_t q = HsvToPixel(hueSat, static_cast<uint32_t>(v) * 16);
  p[0] = static_cast<uint8_t>(q);
  p[1] = static_cast<uint8_t>(q >> 8);
  p[2] = static_cast<uint8_t>(q >> 16);
  if ((hueSat >> 16) != 0) p[3] = static_cast<uint8_t>(q >> 24);
}
LUMOCONV2_ISA_END

// Variant kernels (FilterKernel): masks[0] HueSat, masks[1] overlay, masks[2] screen.
// MMX and SSE2 give the plain colour bytes with byte 3 set to 255.
void HueColorizeVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks);
void HueColorizeVariantMmx(unsigned char* frame, int width, int height, unsigned char** masks);
void HueColorizeVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks);

// Overlay with masks[1] and screen with masks[2] on all four bytes of every
// pixel, then byte 3 = 255.
void OverlayScreenStage(unsigned char* frame, int width, int height, unsigned char** masks);

// Implementations of the colour step and of the stage on `count` pixels.
void HueColorRun_c(uint8_t* frame, const uint8_t* hueSat, std::size_t count);
void OverlayScreenRun_c(uint8_t* frame, const uint8_t* overlay, const uint8_t* screen, std::size_t count);
void OverlayScreenRun_sse2(uint8_t* frame, const uint8_t* overlay, const uint8_t* screen, std::size_t count);
void OverlayScreenRun_neon(uint8_t* frame, const uint8_t* overlay, const uint8_t* screen, std::size_t count);
// The MMX/SSE2 variant on `count` pixels: colour step, then the stage (scalar
// model), and its fused vector implementations.
void HueColorizeOpaqueRun_c(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay, const uint8_t* screen,
                            std::size_t count);
void HueColorizeOpaqueRun_sse2(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay,
                               const uint8_t* screen, std::size_t count);
void HueColorizeOpaqueRun_ssse3(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay,
                                const uint8_t* screen, std::size_t count);
void HueColorizeOpaqueRun_avx2(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay,
                               const uint8_t* screen, std::size_t count);
void HueColorizeOpaqueRun_neon(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay,
                               const uint8_t* screen, std::size_t count);
// The plain variant on `count` pixels (scalar model) and its vector implementations.
void HueColorizePlainRun_c(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay, const uint8_t* screen,
                           std::size_t count);
void HueColorizePlainRun_sse2(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay,
                              const uint8_t* screen, std::size_t count);
void HueColorizePlainRun_ssse3(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay,
                               const uint8_t* screen, std::size_t count);
void HueColorizePlainRun_avx2(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay,
                              const uint8_t* screen, std::size_t count);
void HueColorizePlainRun_neon(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay,
                              const uint8_t* screen, std::size_t count);

using OverlayScreenRunFn = void (*)(uint8_t* frame, const uint8_t* overlay, const uint8_t* screen, std::size_t count);
using HueColorizeRunFn = void (*)(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay,
                                  const uint8_t* screen, std::size_t count);
extern const ImplTable<OverlayScreenRunFn> kOverlayScreenRunImpls;
extern const ImplTable<HueColorizeRunFn> kHueColorizePlainRunImpls, kHueColorizeOpaqueRunImpls;

}  // namespace lumoconv2

#endif
