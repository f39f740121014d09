// Default masks of the effect engine's looks, generated at any size and
// deterministic: one plain function gives the masks of a filter type,
//
//   std::vector<Image> masks = DefaultMasks(DFS::FT_HueColorize, 1920, 1080, {});
//
// and the textures it builds them from are exposed for callers composing their
// own. All masks are opaque RGB32 images of at least 64 x 64 (the engine's
// minimum); the engine fits them to the frame size.
#ifndef LUMOCONV_MASK_TEXTURES_H
#define LUMOCONV_MASK_TEXTURES_H

#include <cstdint>
#include <vector>

#include "image.h"
#include "lumoconv2/types.h"

namespace lumoconv {

struct MaskOptions {
  // Hue of the hue-colourise look's colour mask, in degrees (0 red, 120 green,
  // 240 blue); the default is a warm sepia.
  double hueDegrees = 32.0;
};

// The masks the filter type takes (as many as the engine requires, none for
// the warps and unknown types), at max(64, width) x max(64, height).
std::vector<Image> DefaultMasks(DFS::FilterType type, int width, int height, const MaskOptions& options = {});

// Smooth value noise in 0..1: hashed lattice values every `cell` pixels,
// blended with a smoothstep.
double ValueNoise(int x, int y, int cell, uint32_t seed);

// Near-white warm paper with blotches and fibres (for multiplies and burns).
Image PaperGrain(int width, int height, uint32_t seed);
// Mid-grey texture around 128 with soft blotches (for overlays: ~neutral).
Image GreyTexture(int width, int height, uint32_t seed);
// Black with a warm glow from one corner and faint dust (for screens).
Image LightLeak(int width, int height, uint32_t seed);

}  // namespace lumoconv

#endif
