// Effects of the layered looks (types 12 to 15) with their default masks:
// a light leak to screen, vignettes to soft-light or darken by, and a canvas
// weave for the texture looks.
#include <algorithm>
#include <cmath>

#include "effect_registry.h"
#include "scene.h"

namespace lumoconv {
namespace {

uint8_t ToByte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

// Distance from the image centre, 0 there and 1 at the corners.
double CornerDistance(int x, int y, int width, int height) {
  const double dx = (x + 0.5) / width * 2.0 - 1.0, dy = (y + 0.5) / height * 2.0 - 1.0;
  return std::sqrt((dx * dx + dy * dy) / 2.0);
}

// Fine grain in -1..1 from the tool's hash.
double Grain(int x, int y, uint32_t seed) { return (HashNoise(x, y, seed) & 255) / 127.5 - 1.0; }

template <class F>
Image MakeMask(int width, int height, F pixel) {
  Image m(MaskSide(width), MaskSide(height));
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      uint8_t* p = m.Pixel(x, y);
      pixel(x, y, m.width, m.height, p);
      p[3] = 255;
    }
  return m;
}

// Screened over the picture: black leaves it alone, a warm glow rises from the
// top-right corner.
std::vector<Image> LightLeakMasks(int width, int height) {
  return {MakeMask(width, height, [](int x, int y, int w, int h, uint8_t* p) {
    const double dx = 1.0 - (x + 0.5) / w, dy = (y + 0.5) / h;
    const double glow = std::exp(-(dx * dx + dy * dy) * 3.5);
    p[0] = ToByte(70.0 * glow * glow);
    p[1] = ToByte(150.0 * glow);
    p[2] = ToByte(235.0 * glow);
  })};
}

// Soft light: mid grey keeps the picture; lighter in the middle, darker out to the corners.
Image SoftVignette(int width, int height, double strength) {
  return MakeMask(width, height, [strength](int x, int y, int w, int h, uint8_t* p) {
    const double d = CornerDistance(x, y, w, h);
    const double v = 128.0 + strength * (0.35 - d * d * 1.2) + 3.0 * Grain(x, y, 21);
    p[0] = p[1] = p[2] = ToByte(v);
  });
}

// Canvas weave around mid grey: crossing threads plus grain.
Image CanvasWeave(int width, int height) {
  return MakeMask(width, height, [](int x, int y, int, int, uint8_t* p) {
    const double warp = std::sin(x * 1.9) * std::sin(y * 0.45), weft = std::sin(y * 1.9) * std::sin(x * 0.45);
    const double v = (x / 3 + y / 3) % 2 == 0 ? warp : weft;  // alternating over and under
    const double g = 128.0 + 22.0 * v + 6.0 * Grain(x, y, 31);
    p[0] = ToByte(g - 4.0);
    p[1] = ToByte(g);
    p[2] = ToByte(g + 4.0);
  });
}

std::vector<Image> VignetteMasks(int width, int height) { return {SoftVignette(width, height, 90.0)}; }

// Mask 1 a canvas weave to soft-light, mask 2 a dark vignette to darken by
// (black: no change, growing toward the corners).
std::vector<Image> CanvasAndVignetteMasks(int width, int height) {
  Image darken = MakeMask(width, height, [](int x, int y, int w, int h, uint8_t* p) {
    const double d = CornerDistance(x, y, w, h);
    p[0] = p[1] = p[2] = ToByte(d < 0.45 ? 0.0 : 230.0 * std::pow((d - 0.45) / 0.55, 1.6));
  });
  return {CanvasWeave(width, height), darken};
}

std::vector<Image> CanvasMasks(int width, int height) { return {CanvasWeave(width, height)}; }

}  // namespace

LUMOCONV_EFFECT(curve_screen, "curve-screen", DFS::FT_CurveScreen,
                "brighter, punchier colour with a warm light leak screened over it", LightLeakMasks);
LUMOCONV_EFFECT(tint_soft_light, "tint-soft-light", DFS::FT_TintSoftLight,
                "violet-tinted fade, soft-light vignette, boosted saturation", VignetteMasks);
LUMOCONV_EFFECT(tint_soft_darken, "tint-soft-darken", DFS::FT_TintSoftDarken,
                "cool contrasty tint on canvas, corners darkened by a vignette", CanvasAndVignetteMasks);
LUMOCONV_EFFECT(soft_overlay_screen, "soft-overlay-screen", DFS::FT_SoftOverlayScreen,
                "canvas texture soft-lit, overlaid and screened over a lifted image", CanvasMasks);

}  // namespace lumoconv
