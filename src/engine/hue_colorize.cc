/*
 * Recolours a frame from the hue and saturation of mask 0, then overlays mask 1 and screens mask
 * 2. MaskToHueSat must have rewritten mask 0 before a kernel runs, and must run just once on the
 * same pixels, since its output is no longer colour. The kernels differ in byte 3: the plain one
 * leaves it as the colour step did, the MMX and SSE2 ones set it to 255. The scalar runs define
 * the results, and the tables list them beside their vector counterparts.
 */
#include "engine/hue_colorize.h"

#include <cstring>

#include "common/frame_size.h"

namespace lumoconv2 {

namespace {

// memcpy makes the read valid at any alignment.
uint32_t LoadWord(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// Byte position (bit shift) of max, mid and min for each sector of the hue circle.
struct SectorShifts {
  uint8_t max, mid, min;
};
constexpr SectorShifts kSectors[6] = {
    {16, 8, 0},   // 0: R max, G mid, B min
    {8, 16, 0},   // 1: G max, R mid
    {8, 0, 16},   // 2: G max, B mid
    {0, 8, 16},   // 3: B max, G mid
    {0, 16, 8},   // 4: B max, R mid
    {16, 0, 8},   // 5: R max, B mid
};

}  // namespace

// Example: R 200, G 100, B 50 has delta 150, so saturation is 150 * 4096 / 200 = 3072 and hue is
// 950 * 4096 / 900 - 4096 = 227. On a tie for the maximum, red is taken before green and green
// before blue.
uint32_t HueSatOf(int b, int g, int r) {
  const int mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
  const int mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
  if (mx == 0) return 0;
  const uint32_t delta = static_cast<uint32_t>(mx - mn);
  const uint32_t sat = delta * 4096u / static_cast<uint32_t>(mx);
  uint32_t hue = 0;
  if (delta != 0) {
    const uint32_t sixDelta = 6 * delta;
    if (r == mx) {
      // g - b can be as low as -delta; adding a full turn keeps the sum positive for the unsigned
      // division, and the next line takes the turn off again.
      hue = static_cast<uint32_t>(g - b + static_cast<int>(sixDelta)) * 4096u / sixDelta;
      if (hue >= 4096) hue -= 4096;
    } else if (g == mx) {
      hue = static_cast<uint32_t>(static_cast<int>(2 * delta) + b - r) * 4096u / sixDelta;
    } else {
      hue = static_cast<uint32_t>(static_cast<int>(4 * delta) + r - g) * 4096u / sixDelta;
    }
  }
  return hue + sat * 65536u;
}

// Overwrites all four bytes of each pixel, so the mask's own byte 3 is lost to the saturation
// half.
void MaskToHueSat(int width, int height, unsigned char** masks) {
  const std::size_t count = PixelCount(width, height);
  uint8_t* m = masks[0];
  for (std::size_t i = 0; i < count; ++i) {
    uint8_t* p = m + i * 4;
    const uint32_t hs = HueSatOf(p[0], p[1], p[2]);
    std::memcpy(p, &hs, 4);
  }
}

uint32_t HsvToPixel(uint32_t hueSat, uint32_t value16) {
  int32_t s = static_cast<int32_t>(hueSat >> 16);
  int32_t hue = static_cast<int32_t>(hueSat & 0xFFFF);
  if (s > 4096) s = 4096;
  // This limit keeps the sector index in range: 6 * 4095 >> 12 is 5, while 4096 would give 6, past
  // the end of kSectors.
  if (hue > 4095) hue = 4095;
  const int32_t v16 = static_cast<int32_t>(value16 > 4095 ? 4095 : value16);
  const uint32_t v = static_cast<uint32_t>(v16 >> 4);
  if (s == 0) return v | (v << 8) | (v << 16);
  const int32_t i = (6 * hue) >> 12;
  // Folds each pair of sectors into a triangle: f climbs from 0 in an even sector and falls back
  // in an odd one. Hue 227 gives i = 0, t = -2734 and f = 1362.
  const int32_t t = 6 * hue - (i >> 1) * 8192 - 4096;
  const int32_t f = 4096 - (t < 0 ? -t : t);
  const uint32_t mn = static_cast<uint32_t>(((4096 - s) * v16) >> 16);
  // The middle channel keeps four extra bits until the + 8 rounds it, while the minimum is
  // truncated. With saturation 3072 and value16 3200 the example gives mid 100 and mn 50.
  const uint32_t mid = static_cast<uint32_t>((((f * ((v16 * s) >> 12)) + (4096 - s) * v16) >> 12) + 8) >> 4;
  const SectorShifts& sh = kSectors[i];
  return (v << sh.max) | (mid << sh.mid) | (mn << sh.min);
}

void HueColorRun_c(uint8_t* frame, const uint8_t* hueSat, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) HueColorPixel(frame + i * 4, LoadWord(hueSat + i * 4));
}

void OverlayScreenRun_c(uint8_t* frame, const uint8_t* overlay, const uint8_t* screen, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    uint8_t* p = frame + i * 4;
    for (int k = 0; k < 3; ++k)
      p[k] = static_cast<uint8_t>(Screen8(HueOverlay(p[k], overlay[i * 4 + k]), screen[i * 4 + k]));
    p[3] = 255;
  }
}

const ImplTable<OverlayScreenRunFn> kOverlayScreenRunImpls = {
    OverlayScreenRun_c,
    LUMOCONV2_IMPL_SSE2(OverlayScreenRun_sse2),
    nullptr,  // no AVX2 stage: the SSE2 one serves
    LUMOCONV2_IMPL_NEON(OverlayScreenRun_neon),
};

void OverlayScreenStage(unsigned char* frame, int width, int height, unsigned char** masks) {
  Choose(kOverlayScreenRunImpls)(frame, masks[1], masks[2], PixelCount(width, height));
}

// Overlay and screen skip byte 3 here, so it ends as 0 for a coloured mask pixel and unchanged for
// saturation 0.
void HueColorizePlainRun_c(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay, const uint8_t* screen,
                           std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    uint8_t* p = frame + i * 4;
    HueColorPixel(p, LoadWord(hueSat + i * 4));
    for (int k = 0; k < 3; ++k)
      p[k] = static_cast<uint8_t>(Screen8(HueOverlay(p[k], overlay[i * 4 + k]), screen[i * 4 + k]));
  }
}

const ImplTable<HueColorizeRunFn> kHueColorizePlainRunImpls = {
    HueColorizePlainRun_c,
    LUMOCONV2_IMPL_SSE2(HueColorizePlainRun_sse2),
    LUMOCONV2_IMPL_SSSE3(HueColorizePlainRun_ssse3),
    LUMOCONV2_IMPL_AVX2(HueColorizePlainRun_avx2),
    LUMOCONV2_IMPL_NEON(HueColorizePlainRun_neon),
};

void HueColorizeVariantPlain(unsigned char* frame, int width, int height, unsigned char** masks) {
  Choose(kHueColorizePlainRunImpls)(frame, masks[0], masks[1], masks[2], PixelCount(width, height));
}

// Two whole passes equal a pixel-by-pixel run because no pixel reads another. The stage must come
// second, as it blends over the recoloured bytes and sets the final byte 3.
void HueColorizeOpaqueRun_c(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay, const uint8_t* screen,
                            std::size_t count) {
  HueColorRun_c(frame, hueSat, count);
  OverlayScreenRun_c(frame, overlay, screen, count);
}

const ImplTable<HueColorizeRunFn> kHueColorizeOpaqueRunImpls = {
    HueColorizeOpaqueRun_c,
    LUMOCONV2_IMPL_SSE2(HueColorizeOpaqueRun_sse2),
    LUMOCONV2_IMPL_SSSE3(HueColorizeOpaqueRun_ssse3),
    LUMOCONV2_IMPL_AVX2(HueColorizeOpaqueRun_avx2),
    LUMOCONV2_IMPL_NEON(HueColorizeOpaqueRun_neon),
};

namespace {

// Shared by the MMX and SSE2 variants, whose output is therefore the same; the variant level
// settles the byte 3 rule, and Choose settles the implementation.
void RunOpaque(unsigned char* frame, int width, int height, unsigned char** masks) {
  Choose(kHueColorizeOpaqueRunImpls)(frame, masks[0], masks[1], masks[2], PixelCount(width, height));
}

}  // namespace

void HueColorizeVariantMmx(unsigned char* frame, int width, int height, unsigned char** masks) {
  RunOpaque(frame, width, height, masks);
}

void HueColorizeVariantSse2(unsigned char* frame, int width, int height, unsigned char** masks) {
  RunOpaque(frame, width, height, masks);
}

}  // namespace lumoconv2
