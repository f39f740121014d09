// Effects of the sketch, hue-colourise and tone-ramp looks (types 3, 6, 10, 11)
// with their default layers.
#include <algorithm>
#include <cmath>

#include "effect_registry.h"
#include "mask_textures.h"
#include "scene.h"

namespace lumoconv {
namespace {

uint8_t ToByte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

// Dark paper tooth: mostly black with faint fibres and specks, so the second
// texture of the sketches only lifts the paper's grain a little.
Image PaperTooth(int width, int height, uint32_t seed) {
  Image m(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double fibre = ValueNoise(x / 5, y, 2, seed);
      const double speck = (HashNoise(x, y, seed + 1) & 31) / 31.0;
      const double v = 34.0 * fibre * fibre + 10.0 * speck;
      uint8_t* p = m.Pixel(x, y);
      p[0] = ToByte(v + 2.0);
      p[1] = ToByte(v + 1.0);
      p[2] = ToByte(v);
      p[3] = 255;
    }
  }
  return m;
}

std::vector<Image> SketchPaper(int width, int height) {
  const int w = MaskSide(width), h = MaskSide(height);
  return {PaperGrain(w, h, 81), PaperTooth(w, h, 82)};
}

// A diagonal sweep through the hues at moderate saturation: the colour source
// of the hue colourise look.
Image HueSweep(int width, int height) {
  Image m(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double t = (static_cast<double>(x) / width + 0.6 * static_cast<double>(y) / height) / 1.6;
      const double hue = 6.0 * t;
      uint8_t* p = m.Pixel(x, y);
      for (int k = 0; k < 3; ++k) {
        // Channel k (B, G, R) peaks at hue 4, 2, 0 of the six sectors.
        double d = std::fabs(std::fmod(hue - (4 - 2 * k) + 9.0, 6.0) - 3.0);
        const double level = std::clamp(d - 1.0, 0.0, 1.0);  // 1 near the channel's peak
        p[k] = ToByte(255.0 * (0.35 + 0.65 * level));
      }
      p[3] = 255;
    }
  }
  return m;
}

std::vector<Image> HueLayers(int width, int height) {
  const int w = MaskSide(width), h = MaskSide(height);
  return {HueSweep(w, h), GreyTexture(w, h, 91), LightLeak(w, h, 92)};
}

std::vector<Image> RampVignette(int width, int height) { return {Vignette(MaskSide(width), MaskSide(height), 90)}; }

}  // namespace

LUMOCONV_EFFECT(color_sketch, "color-sketch", DFS::FT_ColorSketch,
                "pencil drawing over the picture's own colours on paper (49 x 49 dodge blur)", SketchPaper);
LUMOCONV_EFFECT(gray_sketch, "gray-sketch", DFS::FT_GraySketch,
                "grey pencil drawing on paper (29 x 29 dodge blur)", SketchPaper);
LUMOCONV_EFFECT(hue_colorize, "hue-colorize", DFS::FT_HueColorize,
                "brightness kept, hue and saturation from a colour image, then overlay and screen",
                HueLayers);
LUMOCONV_EFFECT(tone_ramp, "tone-ramp", DFS::FT_ToneRamp,
                "single-hue brown-to-cream tone image from blue and red, darkened by a vignette", RampVignette);

}  // namespace lumoconv
