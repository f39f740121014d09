// Effects of the engine's first look and of the three warps.
#include "effect_registry.h"

namespace lumoconv {

LUMOCONV_EFFECT(curve_multiply, "curve-multiply", DFS::FT_CurveMultiply,
                "warm tone curves; the plain variant multiplies by a paper-grain mask");
LUMOCONV_EFFECT(fisheye, "fisheye", DFS::FT_FishEye, "bulge from the centre (magnification 4 falling to 1)");
LUMOCONV_EFFECT(pinch, "pinch", DFS::FT_Pinch, "pull the picture towards the centre");
LUMOCONV_EFFECT(drag, "drag", DFS::FT_Drag, "stretch the middle, compress the edges");

}  // namespace lumoconv
