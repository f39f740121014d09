// Effects of the engine's first look and of the three warps.
#include <algorithm>
#include <cmath>

#include "effect_registry.h"
#include "scene.h"

namespace lumoconv {
namespace {

// Smooth value noise in 0..1: hashed lattice values every `cell` pixels,
// blended with a smoothstep.
double ValueNoise(int x, int y, int cell, uint32_t seed) {
  const int gx = x / cell, gy = y / cell;
  const double fx = static_cast<double>(x % cell) / cell, fy = static_cast<double>(y % cell) / cell;
  const auto at = [&](int i, int j) { return (HashNoise(gx + i, gy + j, seed) & 1023) / 1023.0; };
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double top = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
  const double bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
  return top + (bottom - top) * sy;
}

// A soft, slightly warm paper grain: mostly near white (the multiply keeps
// the picture), with blotches and fibres that darken it a little.
std::vector<Image> PaperGrainMasks(int width, int height) {
  Image m(MaskSide(width), MaskSide(height));
  for (int y = 0; y < m.height; ++y) {
    for (int x = 0; x < m.width; ++x) {
      const double blotch = ValueNoise(x, y, 48, 11) * 0.6 + ValueNoise(x, y, 12, 12) * 0.4;
      const double fibre = ValueNoise(x / 6, y, 3, 13);  // stretched horizontally
      const double fine = (HashNoise(x, y, 14) & 7) / 7.0;
      const double v = 255.0 - 26.0 * blotch - 10.0 * fibre - 5.0 * fine;
      uint8_t* p = m.Pixel(x, y);
      p[0] = static_cast<uint8_t>(std::clamp(v - 14.0, 0.0, 255.0));  // blue
      p[1] = static_cast<uint8_t>(std::clamp(v - 4.0, 0.0, 255.0));   // green
      p[2] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));         // red
      p[3] = 255;
    }
  }
  return {m};
}

}  // namespace

LUMOCONV_EFFECT(curve_multiply, "curve-multiply", DFS::FT_CurveMultiply,
                "warm tone curves; the plain variant multiplies by a paper-grain mask", PaperGrainMasks);
LUMOCONV_EFFECT(fisheye, "fisheye", DFS::FT_FishEye, "bulge from the centre (magnification 4 falling to 1)",
                nullptr);
LUMOCONV_EFFECT(pinch, "pinch", DFS::FT_Pinch, "pull the picture towards the centre", nullptr);
LUMOCONV_EFFECT(drag, "drag", DFS::FT_Drag, "stretch the middle, compress the edges", nullptr);

}  // namespace lumoconv
