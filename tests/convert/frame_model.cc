/*
 * Lays out frames in memory, reads them back pixel by pixel and computes the unrounded colours
 * that a conversion should approach. Planes gives the row sizes from which Image allocates its
 * buffers and sets the pointers and strides of its LC2Frame. PixelAt reads samples through
 * Image::Row, so row padding and direction do not matter to it. ExactPixels joins the parts:
 * samples from PixelAt, coefficients from ColourOf, and RGB as the meeting point of both sides.
 * Format groups are told apart by comparing enum values, so the code depends on the order of
 * LC2PixelFormat.
 */
#include "convert/frame_model.h"

#include <cmath>

namespace lumoconv2::test {

const char* FormatName(LC2PixelFormat f) {
  // Indexed directly by the enum value, so the names must stay in enum order and f must be one of
  // these 17 formats.
  static const char* const kNames[] = {"I420", "YV12", "NV12", "NV21", "I422", "I444", "YUY2", "UYVY", "GRAY8",
                                       "BGR24", "RGB24", "BGRA", "RGBA", "ARGB", "ABGR", "RGB565LE", "RGB555LE"};
  return kNames[f];
}

bool IsRgbFormat(LC2PixelFormat f) { return f >= LC2_FMT_BGR24; }
// RGB555LE lies outside this range although PixelAt reports its bit 15 in the fourth slot.
bool HasAlpha(LC2PixelFormat f) { return f >= LC2_FMT_BGRA && f <= LC2_FMT_ABGR; }

int ChromaShiftX(LC2PixelFormat f) {
  return (f == LC2_FMT_I444 || f == LC2_FMT_GRAY8 || IsRgbFormat(f)) ? 0 : 1;
}
int ChromaShiftY(LC2PixelFormat f) { return f <= LC2_FMT_NV21 ? 1 : 0; }

std::vector<PlaneShape> Planes(LC2PixelFormat f, int w, int h) {
  // Chroma sizes round up so that an odd last column or row still has a sample: width 5 gives cw
  // 3, hence 6 bytes per NV12 chroma row and 12 per YUY2 row.
  const std::size_t W = w, H = h, cw = (W + 1) / 2, ch = (H + 1) / 2;
  switch (f) {
    case LC2_FMT_I420:
    case LC2_FMT_YV12: return {{W, H}, {cw, ch}, {cw, ch}};
    case LC2_FMT_NV12:
    case LC2_FMT_NV21: return {{W, H}, {2 * cw, ch}};
    case LC2_FMT_I422: return {{W, H}, {cw, H}, {cw, H}};
    case LC2_FMT_I444: return {{W, H}, {W, H}, {W, H}};
    case LC2_FMT_YUY2:
    case LC2_FMT_UYVY: return {{4 * cw, H}};
    case LC2_FMT_GRAY8: return {{W, H}};
    case LC2_FMT_BGR24:
    case LC2_FMT_RGB24: return {{3 * W, H}};
    case LC2_FMT_RGB565LE:
    case LC2_FMT_RGB555LE: return {{2 * W, H}};
    default: return {{4 * W, H}};
  }
}

Image::Image(LC2PixelFormat f, int w, int h, std::size_t pad, bool negative) : shapes_(Planes(f, w, h)) {
  frame_.format = f;
  frame_.width = w;
  frame_.height = h;
  for (std::size_t i = 0; i < shapes_.size(); ++i) {
    const std::size_t stride = shapes_[i].rowBytes + pad;
    // Growing store_ moves the inner vectors without moving their heap buffers, so pointers
    // already put in frame_ for earlier planes stay valid.
    store_.emplace_back(stride * shapes_[i].rows, 0);
    uint8_t* base = store_.back().data();
    // With a negative stride row 0 is the last one in memory: 3 rows of stride 10 start at offset
    // 20, and Row(i, 2) comes back to offset 0.
    frame_.data[i] = negative ? base + stride * (shapes_[i].rows - 1) : base;
    frame_.stride[i] = negative ? -static_cast<ptrdiff_t>(stride) : static_cast<ptrdiff_t>(stride);
  }
}

// Leaves out the padding and goes through Row, so frames with equal pixels give equal bytes
// whatever their pad or stride sign.
std::vector<uint8_t> Image::Bytes() const {
  std::vector<uint8_t> out;
  for (std::size_t i = 0; i < shapes_.size(); ++i)
    for (std::size_t r = 0; r < shapes_[i].rows; ++r)
      out.insert(out.end(), Row(static_cast<int>(i), static_cast<int>(r)),
                 Row(static_cast<int>(i), static_cast<int>(r)) + shapes_[i].rowBytes);
  return out;
}

void Image::Randomize(Rng& rng) {
  for (std::size_t i = 0; i < shapes_.size(); ++i)
    for (std::size_t r = 0; r < shapes_[i].rows; ++r)
      FillPattern(rng, Row(static_cast<int>(i), static_cast<int>(r)), shapes_[i].rowBytes);
}

void Image::Noise(Rng& rng) {
  for (std::size_t i = 0; i < shapes_.size(); ++i)
    for (std::size_t r = 0; r < shapes_[i].rows; ++r)
      for (std::size_t b = 0; b < shapes_[i].rowBytes; ++b)
        Row(static_cast<int>(i), static_cast<int>(r))[b] = rng.Byte();
}

void Image::Fill(uint8_t value) {
  // Works on the raw storage, so unlike Randomize and Noise it sets the padding too.
  for (auto& s : store_) std::fill(s.begin(), s.end(), value);
}

std::array<int, 4> PixelAt(const Image& im, int x, int y) {
  // Pixels 2k and 2k+1 share chroma sample k. For YUY2, x = 3 gives cx 1: luma at byte 6, U at 5,
  // V at 7. The 4:2:2 formats halve x only and keep y as the chroma row.
  const int cx = x / 2, cy = y / 2;
  auto at = [&](int plane, int row, int byte) { return static_cast<int>(im.Row(plane, row)[byte]); };
  switch (im.format()) {
    case LC2_FMT_I420: return {at(0, y, x), at(1, cy, cx), at(2, cy, cx), 0};
    case LC2_FMT_YV12: return {at(0, y, x), at(2, cy, cx), at(1, cy, cx), 0};
    case LC2_FMT_NV12: return {at(0, y, x), at(1, cy, 2 * cx), at(1, cy, 2 * cx + 1), 0};
    case LC2_FMT_NV21: return {at(0, y, x), at(1, cy, 2 * cx + 1), at(1, cy, 2 * cx), 0};
    case LC2_FMT_I422: return {at(0, y, x), at(1, y, cx), at(2, y, cx), 0};
    case LC2_FMT_I444: return {at(0, y, x), at(1, y, x), at(2, y, x), 0};
    case LC2_FMT_YUY2: return {at(0, y, 4 * cx + 2 * (x & 1)), at(0, y, 4 * cx + 1), at(0, y, 4 * cx + 3), 0};
    case LC2_FMT_UYVY: return {at(0, y, 4 * cx + 1 + 2 * (x & 1)), at(0, y, 4 * cx), at(0, y, 4 * cx + 2), 0};
    case LC2_FMT_GRAY8: return {at(0, y, x), 128, 128, 0};
    case LC2_FMT_BGR24: return {at(0, y, 3 * x + 2), at(0, y, 3 * x + 1), at(0, y, 3 * x), 255};
    case LC2_FMT_RGB24: return {at(0, y, 3 * x), at(0, y, 3 * x + 1), at(0, y, 3 * x + 2), 255};
    case LC2_FMT_BGRA: return {at(0, y, 4 * x + 2), at(0, y, 4 * x + 1), at(0, y, 4 * x), at(0, y, 4 * x + 3)};
    case LC2_FMT_RGBA: return {at(0, y, 4 * x), at(0, y, 4 * x + 1), at(0, y, 4 * x + 2), at(0, y, 4 * x + 3)};
    case LC2_FMT_ARGB: return {at(0, y, 4 * x + 1), at(0, y, 4 * x + 2), at(0, y, 4 * x + 3), at(0, y, 4 * x)};
    case LC2_FMT_ABGR: return {at(0, y, 4 * x + 3), at(0, y, 4 * x + 2), at(0, y, 4 * x + 1), at(0, y, 4 * x)};
    case LC2_FMT_RGB565LE: {
      const int w = at(0, y, 2 * x) | at(0, y, 2 * x + 1) << 8;
      return {w >> 11, (w >> 5) & 63, w & 31, 255};
    }
    case LC2_FMT_RGB555LE:
    default: {
      const int w = at(0, y, 2 * x) | at(0, y, 2 * x + 1) << 8;
      // Bit 15 is returned as 0 or 1, not scaled to 255.
      return {(w >> 10) & 31, (w >> 5) & 31, w & 31, w >> 15};
    }
  }
}

Colour ColourOf(const LC2Colour* c, LC2PixelFormat f) {
  // These BT.601 weights with limited range apply when c is null; the weights also stay for a
  // matrix not matched below.
  Colour out{0.299, 0.114, false};
  if (c) {
    if (c->matrix == LC2_MATRIX_BT709) out.kr = 0.2126, out.kb = 0.0722;
    if (c->matrix == LC2_MATRIX_BT2020) out.kr = 0.2627, out.kb = 0.0593;
    out.full = c->range == LC2_RANGE_FULL;
  }
  // Has to follow the range assignment, because GRAY8 is full range even if c says otherwise.
  if (f == LC2_FMT_GRAY8) out.full = true;
  return out;
}

std::array<double, 3> RgbToYuvExact(const std::array<double, 3>& rgb, const Colour& c) {
  const double r = rgb[0] / 255, g = rgb[1] / 255, b = rgb[2] / 255;
  const double y = c.kr * r + (1 - c.kr - c.kb) * g + c.kb * b;
  // Dividing by 2 * (1 - kb) brings pb to -0.5..0.5: pure blue has y = kb, so pb = 0.5 and
  // limited-range Cb is 128 + 112 = 240. Nothing is clamped; in full range the same blue gives
  // 255.5.
  const double pb = (b - y) / (2 * (1 - c.kb)), pr = (r - y) / (2 * (1 - c.kr));
  if (c.full) return {255 * y, 128 + 255 * pb, 128 + 255 * pr};
  return {16 + 219 * y, 128 + 224 * pb, 128 + 224 * pr};
}

// The inverse of RgbToYuvExact, found numerically: its linear part probed on
// unit vectors and inverted by cofactors.
std::array<double, 3> YuvToRgbExact(const std::array<double, 3>& yuv, const Colour& c) {
  // The forward map is linear plus an offset. Black yields the offset, which is taken off each
  // probed column and off the input before the matrix is applied.
  const std::array<double, 3> o = RgbToYuvExact({0, 0, 0}, c);
  double m[3][3];
  for (int j = 0; j < 3; ++j) {
    std::array<double, 3> e{0, 0, 0};
    e[j] = 1;
    const std::array<double, 3> col = RgbToYuvExact(e, c);
    for (int i = 0; i < 3; ++i) m[i][j] = col[i] - o[i];
  }
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  double inv[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Cyclic indices give each cofactor its sign without a separate factor, and taking rows from
      // j and columns from i supplies the transposition the inverse needs.
      const int a = (j + 1) % 3, b = (j + 2) % 3, p = (i + 1) % 3, q = (i + 2) % 3;
      inv[i][j] = (m[a][p] * m[b][q] - m[a][q] * m[b][p]) / det;
    }
  std::array<double, 3> out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i] += inv[i][j] * (yuv[j] - o[j]);
  return out;
}

std::vector<std::array<double, 3>> ExactPixels(const Image& src, const LC2Colour* sc, LC2PixelFormat dst,
                                               const LC2Colour* dc) {
  const Colour in = ColourOf(sc, src.format()), out = ColourOf(dc, dst);
  const bool fromRgb = IsRgbFormat(src.format()), toRgb = IsRgbFormat(dst);
  std::vector<std::array<double, 3>> px;
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x) {
      const std::array<int, 4> s = PixelAt(src, x, y);
      std::array<double, 3> v{double(s[0]), double(s[1]), double(s[2])};
      // 5- and 6-bit fields enter as their documented 8-bit values.
      auto widen = [](int f, double max) { return std::round(f * 255.0 / max); };
      // Fields are rounded to whole 8-bit values before the equations: 16 of 31 becomes 131.6,
      // hence 132.
      if (src.format() == LC2_FMT_RGB565LE) v = {widen(s[0], 31), widen(s[1], 63), widen(s[2], 31)};
      if (src.format() == LC2_FMT_RGB555LE) v = {widen(s[0], 31), widen(s[1], 31), widen(s[2], 31)};
      // YUV to YUV also passes through RGB, since the two sides may differ in matrix or range.
      // Out-of-gamut values are kept as they are.
      if (!fromRgb) v = YuvToRgbExact(v, in);
      px.push_back(toRgb ? v : RgbToYuvExact(v, out));
    }
  return px;
}

// nearbyint follows the current rounding mode; in the default one 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace lumoconv2::test
