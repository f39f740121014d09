/*
 * Converts a row between an RGB layout and 4-byte B,G,R,A by switching on the format once per row,
 * so the pixel loops run with byte offsets fixed at compile time. Byte layouts use the templates
 * here directly, while 16-bit words go through the function set the caller passes, so that choice
 * affects no other format. A format outside the switch returns without writing, which leaves the
 * output buffer as it was.
 */
#include "convert/frame_convert_rgb.h"

namespace lumoconv2::frame {
namespace {

template <class L>
void UnpackBytes(const uint8_t* src, uint8_t* bgra, std::ptrdiff_t count) {
  // The two buffers must not overlap: writing one byte can destroy another still to be read.
  // R,G,B,A input 10 20 30 40 unpacked in place would store 30 as blue, then read that 30 back as
  // red.
  for (std::ptrdiff_t x = 0; x < count; ++x, src += L::kBytes, bgra += 4) {
    bgra[0] = src[L::kB];
    bgra[1] = src[L::kG];
    bgra[2] = src[L::kR];
    // The inner test keeps the index from being negative where kA is -1, since this expression is
    // compiled for the 3-byte layouts too.
    bgra[3] = L::kA >= 0 ? src[L::kA < 0 ? 0 : L::kA] : 255;
  }
}

template <class L>
void PackBytes(const uint8_t* bgra, uint8_t* dst, std::ptrdiff_t count) {
  for (std::ptrdiff_t x = 0; x < count; ++x, dst += L::kBytes, bgra += 4) {
    dst[L::kB] = bgra[0];
    dst[L::kG] = bgra[1];
    dst[L::kR] = bgra[2];
    // Compiled out for 3-byte layouts, where an offset of -1 would overwrite the last byte of the
    // previous pixel.
    if constexpr (L::kA >= 0) dst[L::kA] = bgra[3];
  }
}

template <bool k565>
void UnpackWords_c(const uint8_t* src, uint8_t* bgra, std::ptrdiff_t count) {
  UnpackWordRange<k565>(src, bgra, 0, count);
}
template <bool k565>
void PackWords_c(const uint8_t* bgra, uint8_t* dst, std::ptrdiff_t count) {
  PackWordRange<k565>(bgra, dst, 0, count);
}

}  // namespace

// Entry 0 is 555 and entry 1 is 565, as the switches below index them. Swapped, the 565 word
// 0xF800 would unpack to red 247 instead of 255.
extern const WordPixelRows kWordPixelRowsC = {{UnpackWords_c<false>, UnpackWords_c<true>},
                                              {PackWords_c<false>, PackWords_c<true>}};
extern const ImplTable<const WordPixelRows*> kWordPixelRowSets = {
    &kWordPixelRowsC, nullptr, LUMOCONV2_IMPL_AVX2(&kWordPixelRowsAvx2), LUMOCONV2_IMPL_AVX512(&kWordPixelRowsAvx512),
    nullptr};

// The 3-byte and word formats give -1, so test the result before indexing a table with it.
int Layout4Of(LC2PixelFormat f) {
  switch (f) {
    case LC2_FMT_BGRA: return kBgra;
    case LC2_FMT_RGBA: return kRgba;
    case LC2_FMT_ARGB: return kArgb;
    case LC2_FMT_ABGR: return kAbgr;
    default: return -1;
  }
}

void RgbRowToBgra(LC2PixelFormat f, const uint8_t* src, uint8_t* bgra, std::ptrdiff_t count,
                  const WordPixelRows& words) {
  switch (f) {
    case LC2_FMT_BGR24: return UnpackBytes<Bgr24Layout>(src, bgra, count);
    case LC2_FMT_RGB24: return UnpackBytes<Rgb24Layout>(src, bgra, count);
    case LC2_FMT_BGRA: return UnpackBytes<BgraLayout>(src, bgra, count);
    case LC2_FMT_RGBA: return UnpackBytes<RgbaLayout>(src, bgra, count);
    case LC2_FMT_ARGB: return UnpackBytes<ArgbLayout>(src, bgra, count);
    case LC2_FMT_ABGR: return UnpackBytes<AbgrLayout>(src, bgra, count);
    case LC2_FMT_RGB565LE: return words.unpack[1](src, bgra, count);
    case LC2_FMT_RGB555LE: return words.unpack[0](src, bgra, count);
    default: return;
  }
}

void BgraRowToRgb(LC2PixelFormat f, const uint8_t* bgra, uint8_t* dst, std::ptrdiff_t count,
                  const WordPixelRows& words) {
  switch (f) {
    case LC2_FMT_BGR24: return PackBytes<Bgr24Layout>(bgra, dst, count);
    case LC2_FMT_RGB24: return PackBytes<Rgb24Layout>(bgra, dst, count);
    case LC2_FMT_BGRA: return PackBytes<BgraLayout>(bgra, dst, count);
    case LC2_FMT_RGBA: return PackBytes<RgbaLayout>(bgra, dst, count);
    case LC2_FMT_ARGB: return PackBytes<ArgbLayout>(bgra, dst, count);
    case LC2_FMT_ABGR: return PackBytes<AbgrLayout>(bgra, dst, count);
    case LC2_FMT_RGB565LE: return words.pack[1](bgra, dst, count);
    case LC2_FMT_RGB555LE: return words.pack[0](bgra, dst, count);
    default: return;
  }
}

}  // namespace lumoconv2::frame
