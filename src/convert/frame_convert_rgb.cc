#include "convert/frame_convert_rgb.h"

namespace lumoconv2::frame {
namespace {

template <class L>
void UnpackBytes(const uint8_t* src, uint8_t* bgra, std::ptrdiff_t count) {
  for (std::ptrdiff_t x = 0; x < count; ++x, src += L::kBytes, bgra += 4) {
    bgra[0] = src[L::kB];
    bgra[1] = src[L::kG];
    bgra[2] = src[L::kR];
    bgra[3] = L::kA >= 0 ? src[L::kA < 0 ? 0 : L::kA] : 255;
  }
}

template <class L>
void PackBytes(const uint8_t* bgra, uint8_t* dst, std::ptrdiff_t count) {
  for (std::ptrdiff_t x = 0; x < count; ++x, dst += L::kBytes, bgra += 4) {
    dst[L::kB] = bgra[0];
    dst[L::kG] = bgra[1];
    dst[L::kR] = bgra[2];
    if constexpr (L::kA >= 0) dst[L::kA] = bgra[3];
  }
}

// 16-bit words: 565 has red at 11 and green 6 bits wide; 555 red at 10, bit 15 zero.
template <bool k565>
void UnpackWords(const uint8_t* src, uint8_t* bgra, std::ptrdiff_t count) {
  for (std::ptrdiff_t x = 0; x < count; ++x, bgra += 4) {
    const int w = src[2 * x] | src[2 * x + 1] << 8;
    bgra[0] = static_cast<uint8_t>(Expand5(w & 31));
    bgra[1] = static_cast<uint8_t>(k565 ? Expand6(w >> 5 & 63) : Expand5(w >> 5 & 31));
    bgra[2] = static_cast<uint8_t>(Expand5(w >> (k565 ? 11 : 10) & 31));
    bgra[3] = 255;
  }
}

template <bool k565>
void PackWords(const uint8_t* bgra, uint8_t* dst, std::ptrdiff_t count) {
  for (std::ptrdiff_t x = 0; x < count; ++x, bgra += 4) {
    const int g = k565 ? Reduce6(bgra[1]) : Reduce5(bgra[1]);
    const int w = Reduce5(bgra[2]) << (k565 ? 11 : 10) | g << 5 | Reduce5(bgra[0]);
    dst[2 * x] = static_cast<uint8_t>(w);
    dst[2 * x + 1] = static_cast<uint8_t>(w >> 8);
  }
}

}  // namespace

int Layout4Of(LC2PixelFormat f) {
  switch (f) {
    case LC2_FMT_BGRA: return kBgra;
    case LC2_FMT_RGBA: return kRgba;
    case LC2_FMT_ARGB: return kArgb;
    case LC2_FMT_ABGR: return kAbgr;
    default: return -1;
  }
}

void RgbRowToBgra(LC2PixelFormat f, const uint8_t* src, uint8_t* bgra, std::ptrdiff_t count) {
  switch (f) {
    case LC2_FMT_BGR24: return UnpackBytes<Bgr24Layout>(src, bgra, count);
    case LC2_FMT_RGB24: return UnpackBytes<Rgb24Layout>(src, bgra, count);
    case LC2_FMT_BGRA: return UnpackBytes<BgraLayout>(src, bgra, count);
    case LC2_FMT_RGBA: return UnpackBytes<RgbaLayout>(src, bgra, count);
    case LC2_FMT_ARGB: return UnpackBytes<ArgbLayout>(src, bgra, count);
    case LC2_FMT_ABGR: return UnpackBytes<AbgrLayout>(src, bgra, count);
    case LC2_FMT_RGB565LE: return UnpackWords<true>(src, bgra, count);
    case LC2_FMT_RGB555LE: return UnpackWords<false>(src, bgra, count);
    default: return;
  }
}

void BgraRowToRgb(LC2PixelFormat f, const uint8_t* bgra, uint8_t* dst, std::ptrdiff_t count) {
  switch (f) {
    case LC2_FMT_BGR24: return PackBytes<Bgr24Layout>(bgra, dst, count);
    case LC2_FMT_RGB24: return PackBytes<Rgb24Layout>(bgra, dst, count);
    case LC2_FMT_BGRA: return PackBytes<BgraLayout>(bgra, dst, count);
    case LC2_FMT_RGBA: return PackBytes<RgbaLayout>(bgra, dst, count);
    case LC2_FMT_ARGB: return PackBytes<ArgbLayout>(bgra, dst, count);
    case LC2_FMT_ABGR: return PackBytes<AbgrLayout>(bgra, dst, count);
    case LC2_FMT_RGB565LE: return PackWords<true>(bgra, dst, count);
    case LC2_FMT_RGB555LE: return PackWords<false>(bgra, dst, count);
    default: return;
  }
}

}  // namespace lumoconv2::frame
