// Fitting RGB32 images (masks, overlays) to a frame size through CNewScale.
//
// The scaler works on sizes rounded down to multiples of 4 and packs its output
// at the rounded width. A fitted image here is laid out at the frame's own
// width x height instead: the 1-3 columns and rows the scaler does not produce
// repeat its last column and row, so every byte of the slot is defined.
#ifndef LUMOCONV2_SCALE_FIT_RGB32_H
#define LUMOCONV2_SCALE_FIT_RGB32_H

#include "lumoconv2/new_scale.h"

namespace lumoconv2 {

// Prepares `scaler` for srcWidth x srcHeight -> dstWidth x dstHeight at 4 bytes
// per pixel. False when the frame is narrower or lower than 4 pixels (nothing
// to scale to) or the scaler refuses the geometry.
bool PrepareFitRgb32(CNewScale& scaler, int srcWidth, int srcHeight, int dstWidth, int dstHeight);

// Scales one packed RGB32 image of the prepared source size (rows srcWidth * 4
// bytes apart) into dst, which holds dstWidth * dstHeight * 4 bytes. The
// destination size must be the one prepared. False when the scaler fails.
bool FitRgb32(CNewScale& scaler, const unsigned char* src, int srcWidth, unsigned char* dst, int dstWidth,
              int dstHeight);

// Widens a packed (width & ~3) x (height & ~3) image at the start of `image`
// in place to width x height, repeating its last column and row.
void ExtendRgb32ToFrame(unsigned char* image, int width, int height);

}  // namespace lumoconv2

#endif
