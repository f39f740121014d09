// Synthetic test images for the demo and for defaults: no input files needed.
#ifndef LUMOCONV_SCENE_H
#define LUMOCONV_SCENE_H

#include <cstdint>

#include "image.h"

namespace lumoconv {

// A colourful photo-like scene: sky gradient, sun, hills, a lake with
// reflections, a striped and a checked object, fine grain. Opaque.
Image MakeScene(int width, int height);

// Small deterministic noise source shared by generated textures.
uint32_t HashNoise(uint32_t x, uint32_t y, uint32_t seed);

}  // namespace lumoconv

#endif
