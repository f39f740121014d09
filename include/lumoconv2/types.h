// Records and enumerations shared by the public interface.
#ifndef LUMOCONV2_TYPES_H
#define LUMOCONV2_TYPES_H

#include <cstdint>

#include "lumoconv2/export.h"

// Image record through which hosts hand over masks and overlays (the GDI BITMAP
// layout). The library reads bmWidth, bmHeight, bmBitsPixel and bmBits only.
// On Windows a host that includes <windows.h> before this header gets the
// platform's record of the same name and layout; this header never includes
// platform headers itself. (Including <windows.h> after it would define the
// record twice.)
#if !(defined(_WIN32) && defined(_WINGDI_))
struct tagBITMAP {
#if defined(_WIN32)
  long bmType;  // 32 bits on Windows, as the platform's record has it
  long bmWidth;
  long bmHeight;
  long bmWidthBytes;
#else
  int32_t bmType;
  int32_t bmWidth;
  int32_t bmHeight;
  int32_t bmWidthBytes;
#endif
  uint16_t bmPlanes;
  uint16_t bmBitsPixel;
  void* bmBits;
};
#endif

// Frame description for CCovRGBYV12Resize. Only these three leading fields are
// read; a host's record may continue beyond them.
struct _VIFHead {
  uint32_t format;  // 0 RGB24, 1 RGB32, 9 or 15 planar 4:2:0
  int32_t width;
  int32_t height;
};

// Colour type of denoiser frames; only planar 4:2:0 is accepted.
enum E_ColorType : int32_t {
  CT_YV12 = 4,  // one buffer: Y (w*h), chroma at w*h, chroma at w*h*5/4
};

// The three planes of one stored denoiser picture.
struct PictureInfo {
  unsigned char* luma;          // frame start
  unsigned char* firstChroma;   // frame + w*h*5/4
  unsigned char* secondChroma;  // frame + w*h
};

// Motion vector of one 8x8 luma block, in luma pixels.
struct S_MV {
  int16_t x;
  int16_t y;
};

namespace DFS {
enum FilterType : int32_t {
  FT_None = 0,
  FT_CurveMultiply = 1,
  FT_CurveOverlay = 2,
  FT_ColorSketch = 3,
  FT_TintScreen = 4,
  FT_FadeScreen = 5,
  FT_GraySketch = 6,
  FT_ScreenCurve = 7,
  FT_CurveDarken = 8,
  FT_BurnScreen = 9,
  FT_HueColorize = 10,
  FT_ToneRamp = 11,
  FT_CurveScreen = 12,
  FT_TintSoftLight = 13,
  FT_TintSoftDarken = 14,
  FT_SoftOverlayScreen = 15,
  FT_FishEye = 16,
  FT_Pinch = 17,
  FT_Drag = 18,
};
}  // namespace DFS

// Processor features that select a kernel variant (which bytes a kernel produces).
using CpuFeatureFlags = uint32_t;
enum : uint32_t {
  CPU_MMX = 1,
  CPU_MMXEXT = 2,  // set together with CPU_SSE; no kernel choice reads it
  CPU_SSE = 4,
  CPU_SSE2 = 8,
};

// Effect kernel: rewrites an RGB32 frame in place; masks has four slots of
// width*height*4 bytes (fitted masks first, the rest scratch).
using FilterKernel = void (*)(unsigned char* frame, int width, int height, unsigned char** masks);
// Mask preprocessor run on freshly fitted masks.
using MaskPrepareProc = void (*)(int width, int height, unsigned char** masks);

#endif
