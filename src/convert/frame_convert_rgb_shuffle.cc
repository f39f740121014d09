/*
 * Describes a conversion between two byte layouts as a map from output bytes to input bytes, and
 * supplies the scalar row for it. MakeByteShuffle fills the description, which is then passed to a
 * row function from the table. The scalar row works from the stored formats and ignores the map,
 * so both must describe the same pair of layouts for implementations to agree.
 */
#include "convert/frame_convert_rgb_shuffle.h"

#include "convert/frame_convert_formats.h"
#include "convert/frame_convert_rgb.h"

namespace lumoconv2::frame {
namespace {

struct Offsets {
  int bytes, r, g, b, a;
};

bool OffsetsOf(LC2PixelFormat f, Offsets* o) {
  switch (f) {
    case LC2_FMT_BGR24: *o = {Bgr24Layout::kBytes, Bgr24Layout::kR, Bgr24Layout::kG, Bgr24Layout::kB, -1}; return true;
    case LC2_FMT_RGB24: *o = {Rgb24Layout::kBytes, Rgb24Layout::kR, Rgb24Layout::kG, Rgb24Layout::kB, -1}; return true;
    case LC2_FMT_BGRA: *o = {4, BgraLayout::kR, BgraLayout::kG, BgraLayout::kB, BgraLayout::kA}; return true;
    case LC2_FMT_RGBA: *o = {4, RgbaLayout::kR, RgbaLayout::kG, RgbaLayout::kB, RgbaLayout::kA}; return true;
    case LC2_FMT_ARGB: *o = {4, ArgbLayout::kR, ArgbLayout::kG, ArgbLayout::kB, ArgbLayout::kA}; return true;
    case LC2_FMT_ABGR: *o = {4, AbgrLayout::kR, AbgrLayout::kG, AbgrLayout::kB, AbgrLayout::kA}; return true;
    default: return false;
  }
}

}  // namespace

// Through B,G,R,A pixels, whose conversions know both layouts at compile time.
void ShuffleRow_c(uint8_t* dst, const uint8_t* src, std::ptrdiff_t count, const ByteShuffle& s) {
  if (s.src == LC2_FMT_BGRA) return BgraRowToRgb(s.dst, src, dst, count);
  if (s.dst == LC2_FMT_BGRA) return RgbRowToBgra(s.src, src, dst, count);
  // Longer rows pass through a fixed stack buffer in pieces: 600 pixels go as 256, 256 and 88.
  constexpr std::ptrdiff_t kChunk = 256;
  uint8_t bgra[4 * kChunk];
  for (std::ptrdiff_t x = 0; x < count; x += kChunk) {
    const std::ptrdiff_t n = count - x < kChunk ? count - x : kChunk;
    RgbRowToBgra(s.src, src + x * s.srcBytes, bgra, n);
    BgraRowToRgb(s.dst, bgra, dst + x * s.dstBytes, n);
  }
}

bool MakeByteShuffle(LC2PixelFormat src, LC2PixelFormat dst, ByteShuffle* s) {
  Offsets in, out;
  // Both formats are checked before the first write, so a false return leaves *s untouched.
  if (!OffsetsOf(src, &in) || !OffsetsOf(dst, &out)) return false;
  s->src = src;
  s->dst = dst;
  s->srcBytes = in.bytes;
  s->dstBytes = out.bytes;
  // Indexed by output offset, holding input offset. RGB24 to ARGB gives from = {-1, 0, 1, 2}: the
  // leading alpha has no source and becomes 255.
  s->from[out.r] = static_cast<int8_t>(in.r);
  s->from[out.g] = static_cast<int8_t>(in.g);
  s->from[out.b] = static_cast<int8_t>(in.b);
  // A 3-byte output leaves from[3] unset, so readers must stop at dstBytes.
  if (out.a >= 0) s->from[out.a] = static_cast<int8_t>(in.a);
  return true;
}

extern const ImplTable<ShuffleRowFn> kShuffleRows = {ShuffleRow_c, nullptr, LUMOCONV2_IMPL_AVX2(ShuffleRow_avx2)};

}  // namespace lumoconv2::frame
