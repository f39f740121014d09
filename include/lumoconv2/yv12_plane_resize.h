// CYV12PlaneResize: bilinear resize of contiguous planar 4:2:0 frames in 10-bit
// fixed point, one plane at a time.
#ifndef LUMOCONV2_YV12_PLANE_RESIZE_H
#define LUMOCONV2_YV12_PLANE_RESIZE_H

#include <cstddef>
#include <cstdint>

#include "lumoconv2/export.h"

struct ScaleTestAccess;

class LUMOCONV2_API CYV12PlaneResize {
 public:
  // Resizes one plane: sw x sh bytes (rows packed) to dw x dh into dst, the
  // horizontal pass going through `work` (dw x sh bytes) when the width changes.
  // Returns 1, or 0 for a null pointer, a size below 1, or dw > 2000 or dh > 1500.
  using PlaneKernel = int (*)(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh, uint8_t* work);

  // Chooses the plane kernel from the processor's features.
  CYV12PlaneResize();
  ~CYV12PlaneResize();
  CYV12PlaneResize(const CYV12PlaneResize&) = delete;
  CYV12PlaneResize& operator=(const CYV12PlaneResize&) = delete;

  // Resizes a frame (luma w x h, then two chroma planes of w/2 x h/2, each with
  // rows of its own width). Returns 1, or 0 without writing for a null pointer,
  // an odd or non-positive size, a destination above 2000 x 1500, or no memory
  // for the work buffer.
  int ResizeFrame(const uint8_t* src, int srcW, int srcH, uint8_t* dst, int dstW, int dstH);

  // The plane kernel on its own (stateless; the bytes of every variant).
  static int ResizePlane(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh, uint8_t* work);

 private:
  friend struct ScaleTestAccess;
  uint8_t* m_work = nullptr;
  std::size_t m_capacity = 0;  // bytes asked for at the last allocation
  PlaneKernel m_kernel;
};

#endif
