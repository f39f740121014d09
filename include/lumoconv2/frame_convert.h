// Colour-accurate conversion between any two pixel formats, on tight or
// strided caller-owned buffers. Independent of the fixed BT.601 conversion
// functions in convert.h, whose bytes stay as they are.
//
// Planes (data[i], stride[i] bytes from one row to the next, negative allowed;
// rows run top-down from data[i]):
//   I420  Y w x h, U and V ceil(w/2) x ceil(h/2)     YV12  the same, V before U
//   NV12  Y, then U,V pairs: 2 ceil(w/2) bytes x ceil(h/2) rows   NV21  V,U pairs
//   I422  Y, U, V; chroma ceil(w/2) x h              I444  Y, U, V, all w x h
//   YUY2  Y0 U Y1 V per two pixels, 4 ceil(w/2) bytes per row (UYVY: U Y0 V Y1);
//         with an odd width the last Y1 repeats the last pixel and is ignored on reading
//   GRAY8 Y only, always full range (0 black, 255 white)
//   BGR24 RGB24 BGRA RGBA ARGB ABGR: the letters give the bytes in memory
//   RGB565LE RGB555LE: little-endian words, red in the top field (bit 15 of 555 is 0)
// Nothing outside these rectangles is read or written.
//
// A YUV frame's colour is its matrix (BT.601, BT.709, BT.2020: Kr, Kb) and range;
// a null colour means BT.601 limited. For GRAY8 the colour's matrix gives the
// luma weights of RGB; its range is ignored. The colour of an RGB frame is ignored.
// With E' in 0..1, Y' = Kr R + (1 - Kr - Kb) G + Kb B, Pb = (B - Y') / (2 (1 - Kb)),
// Pr = (R - Y') / (2 (1 - Kr)):
//   limited range: Y = 16 + 219 Y', Cb = 128 + 224 Pb, Cr = 128 + 224 Pr
//   full range:    Y = 255 Y',      Cb = 128 + 255 Pb, Cr = 128 + 255 Pr
// Each output is the exact result rounded to nearest (within one step of it);
// inputs are used as given and only outputs are clamped to 0..255. Subsampled
// chroma made from RGB or from finer chroma is the mean over its block (exact
// halves round to even); coarser chroma is replicated to the pixels it covers.
// Alpha is copied between formats that have it, 255 otherwise. 5- and 6-bit
// fields are scaled by 255/31 and 255/63 with rounding.
#ifndef LUMOCONV2_FRAME_CONVERT_H
#define LUMOCONV2_FRAME_CONVERT_H

#include <stddef.h>
#include <stdint.h>

#include "lumoconv2/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum LC2PixelFormat {
  LC2_FMT_I420, LC2_FMT_YV12, LC2_FMT_NV12, LC2_FMT_NV21, LC2_FMT_I422, LC2_FMT_I444,
  LC2_FMT_YUY2, LC2_FMT_UYVY, LC2_FMT_GRAY8,
  LC2_FMT_BGR24, LC2_FMT_RGB24, LC2_FMT_BGRA, LC2_FMT_RGBA, LC2_FMT_ARGB, LC2_FMT_ABGR,
  LC2_FMT_RGB565LE, LC2_FMT_RGB555LE
} LC2PixelFormat;

typedef enum LC2Matrix { LC2_MATRIX_BT601, LC2_MATRIX_BT709, LC2_MATRIX_BT2020 } LC2Matrix;
typedef enum LC2Range { LC2_RANGE_LIMITED, LC2_RANGE_FULL } LC2Range;

typedef struct LC2Colour {
  LC2Matrix matrix;
  LC2Range range;
} LC2Colour;

typedef struct LC2Frame {
  LC2PixelFormat format;
  int32_t width, height;
  uint8_t* data[3];     // planes in format order; unused ones may be null
  ptrdiff_t stride[3];  // bytes between rows; may be negative
} LC2Frame;

// Results of LC2ConvertFrame.
enum {
  LC2_OK = 0,
  LC2_ERROR_BAD_ARGUMENT = -1,  // null frame or plane, unknown format, matrix or range
  LC2_ERROR_UNSUPPORTED = -2,   // a format pair this build cannot convert
  LC2_ERROR_SIZE_MISMATCH = -3, // source and destination sizes differ
  LC2_ERROR_BAD_SIZE = -4,      // non-positive size, or plane extents that overflow
  LC2_ERROR_NO_MEMORY = -5      // scratch rows could not be allocated
};

// Converts src into dst (same width and height). Returns LC2_OK or a negative
// code; on error nothing is written. Source and destination must not overlap.
LUMOCONV2_API int LC2ConvertFrame(const LC2Frame* src, const LC2Colour* srcColour,
                                  const LC2Frame* dst, const LC2Colour* dstColour);

// A short English description of a result code (never null).
LUMOCONV2_API const char* LC2ErrorString(int code);

#ifdef __cplusplus
}
#endif

#endif
