// Test frames for the packed RGB -> YV12 functions: guarded buffers laid out
// with any stride sign and padding, and an independent model of the result.
#ifndef LUMOCONV2_TESTS_CONVERT_RGB_YV12_FRAME_H
#define LUMOCONV2_TESTS_CONVERT_RGB_YV12_FRAME_H

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "lumoconv2/convert.h"
#include "support/guarded_buffer.h"
#include "support/random.h"

namespace lumoconv2::test {

using RgbToYv12Fn = void (*)(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t,
                             int32_t, int32_t, int32_t);

struct RgbSource {
  const char* name;
  RgbToYv12Fn fn;
  int bytes;    // per pixel
  int rounding; // processed width is a multiple of this (16 or 2)
  // Byte offsets of B, G, R for the 8-bit layouts; -1 for 16-bit words.
  int offB, offG, offR;
  int greenBits;  // 5 or 6 for the word layouts
};

inline const std::vector<RgbSource>& RgbSources() {
  static const std::vector<RgbSource> list = {
      {"RGB24ToYV12", RGB24ToYV12, 3, 16, 0, 1, 2, 0},
      {"RGB32ToYV12", RGB32ToYV12, 4, 16, 0, 1, 2, 0},
      {"ABGRToYV12", ABGRToYV12, 4, 2, 1, 2, 3, 0},
      {"ARGBToYV12", ARGBToYV12, 4, 2, 3, 2, 1, 0},
      {"RGBAToYV12", RGBAToYV12, 4, 2, 2, 1, 0, 0},
      {"RGB555ToYV12", RGB555ToYV12, 2, 2, -1, -1, -1, 5},
      {"RGB565ToYV12", RGB565ToYV12, 2, 2, -1, -1, -1, 6},
  };
  return list;
}

// One plane in a guarded buffer: `rows` rows of `rowBytes`, |stride| >= rowBytes,
// stored bottom-up in memory when the stride is negative.
struct Plane {
  Plane(int rows, int rowBytes, int pad, bool negative, std::size_t misalign = 0)
      : rows(rows), rowBytes(rowBytes), absStride(rowBytes + pad),
        buffer(rows > 0 ? static_cast<std::size_t>(rows - 1) * absStride + rowBytes : 0, misalign),
        stride(negative ? -absStride : absStride) {}
  uint8_t* base() { return negative() && rows > 0 ? buffer.data() + static_cast<std::size_t>(rows - 1) * absStride : buffer.data(); }
  uint8_t* row(int r) { return base() + static_cast<std::ptrdiff_t>(r) * stride; }
  bool negative() const { return stride < 0; }
  int rows, rowBytes, absStride;
  GuardedBuffer buffer;
  int stride;
};

struct Yv12Frame {
  Yv12Frame(int width, int height, int processedWidth, int bytesPerPixel, int packedPad, int yPad,
            int uvPad, bool negPacked, bool negPlanes, std::size_t misalign = 0)
      : width(width), height(height), pw(processedWidth),
        packed(height, processedWidth * bytesPerPixel, packedPad, negPacked, misalign),
        y(height, processedWidth, yPad, negPlanes),
        u((height + 1) / 2, processedWidth / 2, uvPad, negPlanes),
        v((height + 1) / 2, processedWidth / 2, uvPad, negPlanes) {}
  int width, height, pw;
  Plane packed, y, u, v;
};

struct Bgr8 {
  int b, g, r;
};

// Reads pixel x of a packed row, written from the format description alone.
inline Bgr8 ModelPixel(const RgbSource& s, const uint8_t* row, int x) {
  const uint8_t* p = row + x * s.bytes;
  if (s.offB >= 0) return {p[s.offB], p[s.offG], p[s.offR]};
  const int w = p[0] + 256 * p[1];
  const int b = (w % 32) * 8;
  if (s.greenBits == 5) return {b, ((w / 32) % 32) * 8, ((w / 1024) % 32) * 8};
  return {b, ((w / 32) % 64) * 4, ((w / 2048) % 32) * 8};
}

inline int FloorDiv(int a, int b) { return static_cast<int>(std::floor(static_cast<double>(a) / b)); }

// The expected planes, each as rows of the processed width (Y) or half of it.
struct Yv12Expect {
  std::vector<uint8_t> y, u, v;
};

inline Yv12Expect ModelConvert(const RgbSource& s, Yv12Frame& f, bool flip) {
  Yv12Expect e;
  auto src = [&](int r, int x) { return ModelPixel(s, f.packed.row(flip ? f.height - 1 - r : r), x); };
  for (int r = 0; r < f.height; ++r)
    for (int x = 0; x < f.pw; ++x) {
      const Bgr8 c = src(r, x);
      e.y.push_back(static_cast<uint8_t>(16 + (25 * c.b + 129 * c.g + 66 * c.r) / 256));
    }
  for (int k = 0; 2 * k < f.height; ++k) {
    const int r0 = 2 * k, r1 = std::min(2 * k + 1, f.height - 1);
    for (int j = 0; j < f.pw / 2; ++j) {
      int sb = 0, sg = 0, sr = 0;
      for (int r : {r0, r1})
        for (int x : {2 * j, 2 * j + 1}) {
          const Bgr8 c = src(r, x);
          sb += c.b;
          sg += c.g;
          sr += c.r;
        }
      e.u.push_back(static_cast<uint8_t>(128 + FloorDiv(112 * sb - 74 * sg - 38 * sr, 1024)));
      e.v.push_back(static_cast<uint8_t>(128 + FloorDiv(112 * sr - 94 * sg - 18 * sb, 1024)));
    }
  }
  return e;
}

// The plane's rows (rowBytes each) in top-down order.
inline std::vector<uint8_t> PlaneRows(Plane& p) {
  std::vector<uint8_t> out;
  for (int r = 0; r < p.rows; ++r) out.insert(out.end(), p.row(r), p.row(r) + p.rowBytes);
  return out;
}

inline void Convert(const RgbSource& s, Yv12Frame& f, bool flip) {
  s.fn(f.packed.base(), f.packed.stride, f.y.base(), f.u.base(), f.v.base(), f.y.stride, f.u.stride,
       f.width, f.height, flip ? 1 : 0);
}

}  // namespace lumoconv2::test

#endif
