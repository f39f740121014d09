// Effects of the curve-graded looks (types 2, 4, 5, 7, 8, 9) with their
// default layers.
#include "effect_registry.h"
#include "mask_textures.h"

namespace lumoconv {
namespace {

// Two mid-grey textures (near neutral under the overlays) and the third mask
// the type requires but never reads.
std::vector<Image> OverlayTextures(int width, int height) {
  const int w = MaskSide(width), h = MaskSide(height);
  return {GreyTexture(w, h, 21), GreyTexture(w, h, 22), GreyTexture(w, h, 23)};
}

std::vector<Image> TwoLightLeaks(int width, int height) {
  const int w = MaskSide(width), h = MaskSide(height);
  return {LightLeak(w, h, 31), LightLeak(w, h, 32)};
}

std::vector<Image> PaperAndLeaks(int width, int height) {
  const int w = MaskSide(width), h = MaskSide(height);
  return {PaperGrain(w, h, 41), LightLeak(w, h, 42), LightLeak(w, h, 43)};
}

std::vector<Image> OneLightLeak(int width, int height) {
  return {LightLeak(MaskSide(width), MaskSide(height), 51)};
}

std::vector<Image> PaperAndVignette(int width, int height) {
  const int w = MaskSide(width), h = MaskSide(height);
  return {PaperGrain(w, h, 61), Vignette(w, h, 30)};
}

std::vector<Image> PaperAndToneGradient(int width, int height) {
  const int w = MaskSide(width), h = MaskSide(height);
  return {PaperGrain(w, h, 71), ToneGradient(w, h)};
}

}  // namespace

LUMOCONV_EFFECT(curve_overlay, "curve-overlay", DFS::FT_CurveOverlay,
                "tone curves, then two softened overlays of textures (3 masks; the third is unused)",
                OverlayTextures);
LUMOCONV_EFFECT(tint_screen, "tint-screen", DFS::FT_TintScreen,
                "warm soft tint and tone curves, then two layers screened over (light leaks)", TwoLightLeaks);
LUMOCONV_EFFECT(fade_screen, "fade-screen", DFS::FT_FadeScreen,
                "faded look: texture multiply, pull toward grey, flat curve, two screened layers", PaperAndLeaks);
LUMOCONV_EFFECT(screen_curve, "screen-curve", DFS::FT_ScreenCurve,
                "one layer screened over, then cool tone curves", OneLightLeak);
LUMOCONV_EFFECT(curve_darken, "curve-darken", DFS::FT_CurveDarken,
                "curve with blue-green shadow floors, texture multiply, darken with a vignette",
                PaperAndVignette);
LUMOCONV_EFFECT(burn_screen, "burn-screen", DFS::FT_BurnScreen,
                "texture burnt in, tone curves, then the luma toned by a colour gradient", PaperAndToneGradient);

}  // namespace lumoconv
