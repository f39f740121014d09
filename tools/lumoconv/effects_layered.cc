// Effects of the layered looks (types 12 to 15).
#include "effect_registry.h"

namespace lumoconv {

// The default leak falls to black at the bottom left, where 235 * exp(-7) truncates to 0.
LUMOCONV_EFFECT(curve_screen, "curve-screen", DFS::FT_CurveScreen,
                "brighter, punchier colour with a warm light leak screened over it");
// The default mask runs from about 159 in the centre to about 51 at the corners, either side of
// the neutral 128.
LUMOCONV_EFFECT(tint_soft_light, "tint-soft-light", DFS::FT_TintSoftLight,
                "violet-tinted fade, soft-light vignette, boosted saturation");
LUMOCONV_EFFECT(tint_soft_darken, "tint-soft-darken", DFS::FT_TintSoftDarken,
                "cool contrasty tint on canvas, corners darkened by a vignette");
LUMOCONV_EFFECT(soft_overlay_screen, "soft-overlay-screen", DFS::FT_SoftOverlayScreen,
                "canvas texture soft-lit, overlaid and screened over a lifted image");

}  // namespace lumoconv
