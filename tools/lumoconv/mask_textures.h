// Generated mask images for the effects' defaults: textures, light leaks,
// vignettes and gradients, deterministic for a seed. All opaque RGB32.
#ifndef LUMOCONV_MASK_TEXTURES_H
#define LUMOCONV_MASK_TEXTURES_H

#include <cstdint>

#include "image.h"

namespace lumoconv {

// Smooth value noise in 0..1: hashed lattice values every `cell` pixels,
// blended with a smoothstep.
double ValueNoise(int x, int y, int cell, uint32_t seed);

// Near-white warm paper with blotches and fibres (for multiplies and burns).
Image PaperGrain(int width, int height, uint32_t seed);
// Mid-grey texture around 128 with soft blotches (for overlays: ~neutral).
Image GreyTexture(int width, int height, uint32_t seed);
// Black with a warm glow from one corner and faint dust (for screens).
Image LightLeak(int width, int height, uint32_t seed);
// White centre falling to `edge` at the corners (for darken layers).
Image Vignette(int width, int height, int edge);
// Dark diagonal colour gradient from sepia to blue (for toning screens).
Image ToneGradient(int width, int height);

}  // namespace lumoconv

#endif
