// The three SetMapping functions. Every step is single precision unless it
// says double; near(v) = trunc(double(v) + 0.5).
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "lumoconv2/warp.h"

namespace {

// Halves go up, but truncation pulls negative values toward zero: 2.5 gives 3, -1.2 gives 0 and
// -1.6 gives -1. The fisheye and pinch offsets are signed, so this is not symmetric rounding.
inline int Near(float v) { return static_cast<int>(static_cast<double>(v) + 0.5); }

// Root of a float in double, narrowed back to float.
inline float RootF(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

// Identity for every pixel; the warps replace only accepted entries.
void FillIdentity(uint32_t* map, int width, int height) {
  const uint32_t n = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
  for (uint32_t i = 0; i < n; ++i) map[i] = i;
}

// True when the table exists and has room for width x height entries; the
// table is sized for m_width x m_height.
bool HasRoom(const uint32_t* map, int width, int height, int tableW, int tableH) {
  // The products are taken in 64 bits so that large sizes cannot wrap and pass. A zero size passes
  // and writes no entries.
  if (!map || width < 0 || height < 0) return false;
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <=
         static_cast<uint64_t>(tableW) * static_cast<uint64_t>(tableH);
}

}  // namespace

// R is half the longer side. At distance d, with t = d / R and k = (1 - t)² / 4, the offset is
// scaled by s * k = (1 - k) * t + k. For a 200 x 200 image and dx = 50, dy = 0: k = 0.0625, s =
// 8.5, so ox = Near(26.56) = 27, and oy = Near(0.53) = 1 because ay is 1 when dy is 0.
bool CFishEyeObject::SetMapping(int width, int height) {
  if (!HasRoom(m_pMapping, width, height, m_width, m_height)) return false;
  FillIdentity(m_pMapping, width, height);
  if (width < 2 || height < 2) return true;
  const int W = width, H = height, cx = W / 2, cy = H / 2;
  const int R = (W > H ? W : H) / 2;
  const float Rf = static_cast<float>(R);
  const int64_t R2 = static_cast<int64_t>(R) * R;
  for (int y = 0; y < H; ++y) {
    const int dy = y - cy;
    const float ay = static_cast<float>(dy != 0 ? dy : 1);
    uint32_t* row = m_pMapping + static_cast<std::size_t>(y) * W;
    for (int x = 0; x < W; ++x) {
      const int dx = x - cx;
      const float ax = static_cast<float>(dx != 0 ? dx : 1);
      const float d = RootF(static_cast<float>(static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy));
      if (d > Rf) continue;
      const float t = d / Rf;
      float k = (1.0f - t) * (1.0f - t) * 0.25f;
      // At the rim t is 1 and k would be 0, making 1 / k infinite; the floor keeps s finite and s
      // * k close to 1.
      if (static_cast<double>(k) < 0.000001) k = 0.000001f;
      const float s = ((1.0f / k - 1.0f) * d + Rf) / Rf;
      const int ox = Near(ax * s * k);
      const int oy = Near(ay * s * k);
      if (static_cast<int64_t>(ox) * ox + static_cast<int64_t>(oy) * oy > R2) continue;
      const int ux = cx + ox, uy = cy + oy;
      // Sources in the last two columns or rows are refused; such pixels keep their identity
      // entry.
      if (ux >= 0 && uy >= 0 && ux < W - 2 && uy < H - 2)
        row[x] = static_cast<uint32_t>(uy) * static_cast<uint32_t>(W) + static_cast<uint32_t>(ux);
    }
  }
  return true;
}

// R is half the shorter side. At the rim g is 0 and s is 1, so the warp meets the identity
// outside. With R = 100 and dx = 50, dy = 0: g = 1.35, s = 2.35 / 1.675 = 1.40, so the source lies
// 70 columns from the centre.
bool CPinchObject::SetMapping(int width, int height) {
  if (!HasRoom(m_pMapping, width, height, m_width, m_height)) return false;
  FillIdentity(m_pMapping, width, height);
  // A side below 2 would make R zero and the divisions by Rf meaningless.
  if (width < 2 || height < 2) return true;
  const int W = width, H = height, cx = W / 2, cy = H / 2;
  const int R = (W < H ? W : H) / 2;
  const float Rf = static_cast<float>(R);
  const float R2f = static_cast<float>(static_cast<int64_t>(R) * R);
  for (int y = 0; y < H; ++y) {
    const int dy = y - cy;
    const float ay = static_cast<float>(dy != 0 ? dy : 1);
    uint32_t* row = m_pMapping + static_cast<std::size_t>(y) * W;
    for (int x = 0; x < W; ++x) {
      const int dx = x - cx;
      const float ax = static_cast<float>(dx != 0 ? dx : 1);
      const float d2 = static_cast<float>(static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy);
      if (d2 > R2f) continue;
      const float d = RootF(d2);
      const float g = static_cast<float>(static_cast<double>(1.0f - d / Rf) * 2.7);
      const float s = (g + 1.0f) / ((d * g + Rf) / Rf);
      const int ux = Near(ax * s) + cx;
      const int uy = Near(ay * s) + cy;
      // For an odd side, 2 * cx is one less than W, so the last column is never a source.
      if (ux >= 0 && uy >= 0 && ux < 2 * cx && uy < 2 * cy)
        row[x] = static_cast<uint32_t>(uy) * static_cast<uint32_t>(W) + static_cast<uint32_t>(ux);
    }
  }
  return true;
}

namespace {

// Source offset along one axis: |a| * f truncated, with f = a / c held at
// least `floor` away from 0 (strict comparisons, single precision).
inline int DragOffset(int a, int c, float floor) {
  // The sign of the offset comes from f, since the result multiplies |a|. With c = 100 and floor
  // 0.38, a = 10 gives f = 0.38 and offset 3; a = -50 keeps f = -0.5 and gives -25.
  float f = static_cast<float>(a) / static_cast<float>(c);
  if (0.0f < f && f < floor) f = floor;
  else if (-floor < f && f < 0.0f) f = -floor;
  return static_cast<int>(static_cast<float>(std::abs(a)) * f);
}

}  // namespace

bool CDragObject::SetMapping(int width, int height) {
  if (!HasRoom(m_pMapping, width, height, m_width, m_height)) return false;
  FillIdentity(m_pMapping, width, height);
  if (width < 2 || height < 2) return true;  // cx or cy would be 0
  const int W = width, H = height, cx = W / 2, cy = H / 2;
  for (int y = 0; y < H; ++y) {
    const int dy = y - cy;
    // The vertical source depends on y alone, so it is computed once per row, and a refused one
    // leaves the whole row as identity.
    const int uy = cy + DragOffset(dy != 0 ? dy : 1, cy, 0.38f);
    uint32_t* row = m_pMapping + static_cast<std::size_t>(y) * W;
    if (uy < 0 || uy >= H - 1) continue;
    for (int x = 0; x < W; ++x) {
      const int dx = x - cx;
      const int ux = cx + DragOffset(dx != 0 ? dx : 1, cx, 0.7f);
      if (ux >= 0 && ux < W - 1)
        row[x] = static_cast<uint32_t>(uy) * static_cast<uint32_t>(W) + static_cast<uint32_t>(ux);
    }
  }
  return true;
}
