// Effects of the engine's first look and of the three warps.
#include "effect_registry.h"
#include "mask_textures.h"

namespace lumoconv {
namespace {

// A soft, slightly warm paper grain: mostly near white (the multiply keeps
// the picture), with blotches and fibres that darken it a little.
std::vector<Image> PaperGrainMasks(int width, int height) {
  return {PaperGrain(MaskSide(width), MaskSide(height), 11)};
}

}  // namespace

LUMOCONV_EFFECT(curve_multiply, "curve-multiply", DFS::FT_CurveMultiply,
                "warm tone curves; the plain variant multiplies by a paper-grain mask", PaperGrainMasks);
LUMOCONV_EFFECT(fisheye, "fisheye", DFS::FT_FishEye, "bulge from the centre (magnification 4 falling to 1)",
                nullptr);
LUMOCONV_EFFECT(pinch, "pinch", DFS::FT_Pinch, "pull the picture towards the centre", nullptr);
LUMOCONV_EFFECT(drag, "drag", DFS::FT_Drag, "stretch the middle, compress the edges", nullptr);

}  // namespace lumoconv
