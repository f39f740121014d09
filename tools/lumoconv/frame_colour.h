// Y4M frames (contiguous 4:2:0: Y, then Cb, then Cr, rows packed) and the
// tool's RGB32 images, converted with the colour-accurate LC2ConvertFrame in
// the stream's colour (each value rounded to nearest; chroma from RGB is the
// mean of its 2 x 2 block, chroma to RGB is replicated). Odd sizes work.
#ifndef LUMOCONV_FRAME_COLOUR_H
#define LUMOCONV_FRAME_COLOUR_H

#include <cstdint>
#include <string>

#include "image.h"
#include "lumoconv2/frame_convert.h"
#include "y4m.h"

namespace lumoconv {

// The colour of a Y4M stream's frames: its range (XCOLORRANGE) and, since the
// format carries no matrix, BT.709 above 576 lines and BT.601 below.
LC2Colour StreamColour(const Y4mInfo& info);

// Frame of width x height -> opaque image of that size.
bool AccurateFrameToImage(const uint8_t* frame, int width, int height, const LC2Colour& colour, Image* image,
                          std::string* error);
// Image -> frame of the image's size (alpha ignored).
bool AccurateImageToFrame(const Image& image, const LC2Colour& colour, uint8_t* frame, std::string* error);

}  // namespace lumoconv

#endif
