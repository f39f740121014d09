// Effects of the curve-graded looks (types 2, 4, 5, 7, 8, 9).
#include "effect_registry.h"

namespace lumoconv {

// The default grey textures stay within 28 of mid grey 128 (half of 40 plus half of 16).
LUMOCONV_EFFECT(curve_overlay, "curve-overlay", DFS::FT_CurveOverlay,
                "tone curves, then two softened overlays of textures (3 masks; the third is unused)");
// Default seeds 31 and 32 differ in parity, so one leak glows at the top right and the other at
// the top left.
LUMOCONV_EFFECT(tint_screen, "tint-screen", DFS::FT_TintScreen,
                "warm soft tint and tone curves, then two layers screened over (light leaks)");
LUMOCONV_EFFECT(fade_screen, "fade-screen", DFS::FT_FadeScreen,
                "faded look: texture multiply, pull toward grey, flat curve, two screened layers");
LUMOCONV_EFFECT(screen_curve, "screen-curve", DFS::FT_ScreenCurve, "one layer screened over, then cool tone curves");
// The default vignette is white up to corner distance 0.58, so the darken leaves the middle alone.
LUMOCONV_EFFECT(curve_darken, "curve-darken", DFS::FT_CurveDarken,
                "bright curve with cool shadow floors, texture multiply, darkened by a warm vignette");
LUMOCONV_EFFECT(burn_screen, "burn-screen", DFS::FT_BurnScreen,
                "cyanotype: paper burnt in, tone curves, the luma screened with Prussian blue");

}  // namespace lumoconv
