#include "mask_textures.h"

#include <algorithm>
#include <cmath>

#include "effect_registry.h"
#include "scene.h"

namespace lumoconv {

namespace {

uint8_t ToByte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

void Put(Image& m, int x, int y, double b, double g, double r) {
  uint8_t* p = m.Pixel(x, y);
  p[0] = ToByte(b);
  p[1] = ToByte(g);
  p[2] = ToByte(r);
  p[3] = 255;
}

// Distance from the image centre, 0 there and 1 at the corners.
double CornerDistance(int x, int y, int width, int height) {
  const double dx = (x + 0.5) / width * 2.0 - 1.0, dy = (y + 0.5) / height * 2.0 - 1.0;
  return std::sqrt((dx * dx + dy * dy) / 2.0);
}

double SmoothStep(double edge0, double edge1, double v) {
  const double t = std::clamp((v - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// Fine grain in -1..1 from the tool's hash.
double Grain(int x, int y, uint32_t seed) { return (HashNoise(x, y, seed) & 255) / 127.5 - 1.0; }

// An opaque mask of max(64, width) x max(64, height); pixel(x, y, w, h, p)
// sets the B, G, R bytes p[0..2].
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

// ---- Pencil sketches (types 3 and 6).

// Pencil hatching to multiply by: near-white paper crossed by short diagonal
// strokes, denser one way than the other. Strokes wander in darkness along
// their length and break off, as hand-drawn lines do.
Image PencilHatching(int width, int height, uint32_t seed) {
  return MakeMask(width, height, [seed](int x, int y, int, int, uint8_t* p) {
    double v = 250.0 - 6.0 * ValueNoise(x, y, 24, seed);
    const struct {
      int u, along, spacing;
      double depth;
      uint32_t salt;
    } directions[] = {{x + y, x - y + 4096, 5, 85.0, 1}, {x - y + 4096, x + y, 7, 45.0, 2}};
    for (const auto& d : directions) {
      const int line = d.u / d.spacing, offset = d.u % d.spacing;
      const double profile = offset == 0 ? 1.0 : offset == 1 ? 0.45 : 0.0;  // 1-2 pixel wide lines
      if (profile == 0.0) continue;
      // Each line is drawn in strokes of ~20 pixels: dark in the middle,
      // fading at the ends, some left out.
      const double stroke = ValueNoise(d.along, line * 16, 16, seed + d.salt);
      const double pressure = SmoothStep(0.3, 0.7, stroke);
      v -= d.depth * profile * pressure * (0.8 + 0.2 * Grain(x, y, seed + 3 + d.salt));
    }
    p[0] = ToByte(v - 2.0);
    p[1] = ToByte(v);
    p[2] = ToByte(v + 1.0);
  });
}

// Paper to multiply by: off-white with soft blotches and horizontal fibres.
Image DrawingPaper(int width, int height, uint32_t seed) {
  return MakeMask(width, height, [seed](int x, int y, int, int, uint8_t* p) {
    const double blotch = ValueNoise(x, y, 40, seed) * 0.6 + ValueNoise(x, y, 9, seed + 1) * 0.4;
    const double fibre = ValueNoise(x / 7, y, 2, seed + 2);
    const double v = 252.0 - 22.0 * blotch - 18.0 * fibre * fibre;
    p[0] = ToByte(v - 6.0);
    p[1] = ToByte(v - 2.0);
    p[2] = ToByte(v);
  });
}

// The paper's tooth to screen over the strokes: dark, with fine bright
// specks where graphite skips the paper's valleys, so lines look grainy.
Image PaperTooth(int width, int height, uint32_t seed) {
  return MakeMask(width, height, [seed](int x, int y, int, int, uint8_t* p) {
    const double fine = (HashNoise(x, y, seed) & 255) / 255.0;
    const double clump = ValueNoise(x, y, 3, seed + 1);
    const double v = 150.0 * std::pow(fine * 0.5 + clump * 0.5, 3.0);
    p[0] = p[1] = p[2] = ToByte(v);
  });
}

// Colour sketch: hatching multiplied into the picture (its tone curves
// deepen the strokes in the mid-tones), a faint paper grain as the blend layer.
std::vector<Image> ColourSketchMasks(int width, int height, const MaskOptions&) {
  Image grain = MakeMask(width, height, [](int x, int y, int, int, uint8_t* p) {
    p[0] = p[1] = p[2] = ToByte(12.0 + 10.0 * ValueNoise(x / 5, y, 2, 33));
  });
  return {PencilHatching(width, height, 31), grain};
}

// Grey sketch: drawing paper to multiply the whites by, and the paper's tooth
// screened over the strokes.
std::vector<Image> GreySketchMasks(int width, int height, const MaskOptions&) {
  return {DrawingPaper(width, height, 61), PaperTooth(width, height, 62)};
}

// ---- Hue colourise (type 10).

// B, G, R of hue `degrees` at saturation s and full value.
void HueColour(double degrees, double s, double bgr[3]) {
  const double h = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0) / 60.0;
  const double rgb[3] = {std::clamp(std::fabs(h - 3.0) - 1.0, 0.0, 1.0),
                         std::clamp(2.0 - std::fabs(h - 2.0), 0.0, 1.0),
                         std::clamp(2.0 - std::fabs(h - 4.0), 0.0, 1.0)};
  for (int k = 0; k < 3; ++k) bgr[2 - k] = 255.0 * (1.0 - s + s * rgb[k]);
}

// One colour everywhere (the hue and saturation every pixel takes), an
// overlay layer at the neutral 128 darkening toward the corners, and a black
// screen layer (no change).
std::vector<Image> HueColouriseMasks(int width, int height, const MaskOptions& options) {
  double bgr[3];
  HueColour(options.hueDegrees, 0.42, bgr);
  Image colour = MakeMask(width, height, [&bgr](int, int, int, int, uint8_t* p) {
    for (int k = 0; k < 3; ++k) p[k] = ToByte(bgr[k] + 0.5);
  });
  Image overlay = MakeMask(width, height, [](int x, int y, int w, int h, uint8_t* p) {
    const double d = CornerDistance(x, y, w, h);
    p[0] = p[1] = p[2] = ToByte(132.0 - 70.0 * SmoothStep(0.45, 1.05, d) + 3.0 * Grain(x, y, 101));
  });
  Image screen = MakeMask(width, height, [](int, int, int, int, uint8_t* p) { p[0] = p[1] = p[2] = 0; });
  return {colour, overlay, screen};
}

// ---- Tone ramp (type 11).

// The ramp's red input responds over one octave of red for any fixed mask
// value, so a flat mask maps most of a photograph to one end of the ramp. An
// ordered 4 x 4 screen of mask values spreads the octaves of neighbouring
// pixels over the whole tonal range (a fine halftone, as in a print), with a
// slight darkening toward the corners.
std::vector<Image> ToneRampMasks(int width, int height, const MaskOptions&) {
  static const int kScreen[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return {MakeMask(width, height, [](int x, int y, int w, int h, uint8_t* p) {
    // Weighted toward low mask values (the octave that reaches the
    // highlights), which photographs fill most.
    const double level = std::pow((kScreen[y & 3][x & 3] + 0.5) / 16.0, 1.5);
    const double fade = 1.0 - 0.3 * SmoothStep(0.5, 1.0, CornerDistance(x, y, w, h));
    p[0] = p[2] = ToByte(255.0 * level * fade);
    p[1] = 0;
  })};
}

// ---- Curve darken (type 8).

// The multiply texture holds the type's cool shadow floors in check (less blue
// and red, so no magenta cast) with a little grain; the darken layer is a warm
// dark vignette: white in the middle, falling steeply so the band the darken
// flattens stays narrow and dark.
std::vector<Image> CurveDarkenMasks(int width, int height, const MaskOptions&) {
  Image multiply = MakeMask(width, height, [](int x, int y, int, int, uint8_t* p) {
    const double g = 6.0 * Grain(x, y, 81) + 8.0 * (ValueNoise(x, y, 32, 82) - 0.5);
    p[0] = ToByte(125.0 + g);
    p[1] = ToByte(250.0 + g);
    p[2] = ToByte(215.0 + g);
  });
  Image vignette = MakeMask(width, height, [](int x, int y, int w, int h, uint8_t* p) {
    const double d = CornerDistance(x, y, w, h);
    // A short step from white to a level below most of the lifted picture,
    // then a long fall to near black at the corners.
    const double step = SmoothStep(0.58, 0.63, d), fall = SmoothStep(0.6, 1.0, d);
    const double warm[3] = {0.80, 0.90, 1.0};  // B, G, R: the shadow is a warm brown
    for (int k = 0; k < 3; ++k) p[k] = ToByte(255.0 * (1.0 - step) + step * warm[k] * (150.0 - 125.0 * fall));
  });
  return {multiply, vignette};
}

// ---- Curve looks (types 1, 2, 4, 5, 7, 9).

std::vector<Image> PaperGrainMasks(int width, int height, const MaskOptions&) {
  return {PaperGrain(MaskSide(width), MaskSide(height), 11)};
}

// Two mid-grey textures (near neutral under the overlays) and the third mask
// the type requires but never reads.
std::vector<Image> OverlayTextures(int width, int height, const MaskOptions&) {
  const int w = MaskSide(width), h = MaskSide(height);
  return {GreyTexture(w, h, 21), GreyTexture(w, h, 22), GreyTexture(w, h, 23)};
}

std::vector<Image> TwoLightLeaks(int width, int height, const MaskOptions&) {
  const int w = MaskSide(width), h = MaskSide(height);
  return {LightLeak(w, h, 31), LightLeak(w, h, 32)};
}

std::vector<Image> PaperAndLeaks(int width, int height, const MaskOptions&) {
  const int w = MaskSide(width), h = MaskSide(height);
  return {PaperGrain(w, h, 41), LightLeak(w, h, 42), LightLeak(w, h, 43)};
}

std::vector<Image> OneLightLeak(int width, int height, const MaskOptions&) {
  return {LightLeak(MaskSide(width), MaskSide(height), 51)};
}

// Burn screen: paper burnt in, then the luma screened with a deep Prussian
// blue (the shadows take it, the highlights stay white): a cyanotype print,
// its blue a little uneven as a hand-coated sheet is.
std::vector<Image> CyanotypeMasks(int width, int height, const MaskOptions&) {
  Image tone = MakeMask(width, height, [](int x, int y, int, int, uint8_t* p) {
    const double t = ValueNoise(x, y, 56, 72) - 0.5;
    p[0] = ToByte(112.0 + 16.0 * t);
    p[1] = ToByte(50.0 + 10.0 * t);
    p[2] = ToByte(14.0 + 6.0 * t);
  });
  return {PaperGrain(MaskSide(width), MaskSide(height), 71), tone};
}

// ---- Layered looks (types 12 to 15).

// Screened over the picture: black leaves it alone, a warm glow rises from the
// top-right corner.
std::vector<Image> LightLeakMasks(int width, int height, const MaskOptions&) {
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

std::vector<Image> VignetteMasks(int width, int height, const MaskOptions&) {
  return {SoftVignette(width, height, 90.0)};
}

// Mask 1 a canvas weave to soft-light, mask 2 a dark vignette to darken by
// (black: no change, growing toward the corners).
std::vector<Image> CanvasAndVignetteMasks(int width, int height, const MaskOptions&) {
  Image darken = MakeMask(width, height, [](int x, int y, int w, int h, uint8_t* p) {
    const double d = CornerDistance(x, y, w, h);
    p[0] = p[1] = p[2] = ToByte(d < 0.45 ? 0.0 : 230.0 * std::pow((d - 0.45) / 0.55, 1.6));
  });
  return {CanvasWeave(width, height), darken};
}

std::vector<Image> CanvasMasks(int width, int height, const MaskOptions&) { return {CanvasWeave(width, height)}; }

using MasksFn = std::vector<Image> (*)(int width, int height, const MaskOptions& options);

struct LookMasks {
  DFS::FilterType type;
  MasksFn masks;
};

const LookMasks kLookMasks[] = {
    {DFS::FT_CurveMultiply, PaperGrainMasks},     {DFS::FT_CurveOverlay, OverlayTextures},
    {DFS::FT_ColorSketch, ColourSketchMasks},     {DFS::FT_TintScreen, TwoLightLeaks},
    {DFS::FT_FadeScreen, PaperAndLeaks},          {DFS::FT_GraySketch, GreySketchMasks},
    {DFS::FT_ScreenCurve, OneLightLeak},          {DFS::FT_CurveDarken, CurveDarkenMasks},
    {DFS::FT_BurnScreen, CyanotypeMasks},   {DFS::FT_HueColorize, HueColouriseMasks},
    {DFS::FT_ToneRamp, ToneRampMasks},            {DFS::FT_CurveScreen, LightLeakMasks},
    {DFS::FT_TintSoftLight, VignetteMasks},       {DFS::FT_TintSoftDarken, CanvasAndVignetteMasks},
    {DFS::FT_SoftOverlayScreen, CanvasMasks},
};

}  // namespace

std::vector<Image> DefaultMasks(DFS::FilterType type, int width, int height, const MaskOptions& options) {
  for (const LookMasks& look : kLookMasks)
    if (look.type == type) return look.masks(width, height, options);
  return {};
}

double ValueNoise(int x, int y, int cell, uint32_t seed) {
  const int gx = x / cell, gy = y / cell;
  const double fx = static_cast<double>(x % cell) / cell, fy = static_cast<double>(y % cell) / cell;
  const auto at = [&](int i, int j) { return (HashNoise(gx + i, gy + j, seed) & 1023) / 1023.0; };
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double top = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
  const double bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
  return top + (bottom - top) * sy;
}

Image PaperGrain(int width, int height, uint32_t seed) {
  Image m(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double blotch = ValueNoise(x, y, 48, seed) * 0.6 + ValueNoise(x, y, 12, seed + 1) * 0.4;
      const double fibre = ValueNoise(x / 6, y, 3, seed + 2);  // stretched horizontally
      const double fine = (HashNoise(x, y, seed + 3) & 7) / 7.0;
      const double v = 255.0 - 26.0 * blotch - 10.0 * fibre - 5.0 * fine;
      Put(m, x, y, v - 14.0, v - 4.0, v);
    }
  }
  return m;
}

Image GreyTexture(int width, int height, uint32_t seed) {
  Image m(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double v = 128.0 + 40.0 * (ValueNoise(x, y, 40, seed) - 0.5) + 16.0 * (ValueNoise(x, y, 6, seed + 1) - 0.5);
      Put(m, x, y, v, v, v);
    }
  }
  return m;
}

Image LightLeak(int width, int height, uint32_t seed) {
  Image m(width, height);
  const double cx = (seed & 1) ? width * 0.95 : width * 0.05, cy = height * 0.1;
  const double radius = std::max(width, height) * 0.55;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double d = std::hypot(x - cx, y - cy) / radius;
      const double glow = d < 1.0 ? std::pow(1.0 - d, 2.0) : 0.0;
      const double dust = (HashNoise(x, y, seed) % 997 == 0) ? 90.0 : 0.0;
      Put(m, x, y, 40.0 * glow + dust, 120.0 * glow + dust, 200.0 * glow + dust);
    }
  }
  return m;
}

}  // namespace lumoconv
