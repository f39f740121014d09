// CNewScale: two-tap 6-bit fixed-point resize of 1, 3 or 4 bytes-per-pixel images.
#ifndef LUMOCONV2_NEW_SCALE_H
#define LUMOCONV2_NEW_SCALE_H

#include <cstddef>
#include <cstdint>

#include "lumoconv2/export.h"

class LUMOCONV2_API CNewScale {
 public:
  CNewScale();
  ~CNewScale();
  CNewScale(const CNewScale&) = delete;
  CNewScale& operator=(const CNewScale&) = delete;

  // Prepares tables and the work buffer for srcW x srcH -> dstW x dstH, releasing
  // an earlier preparation. Sizes are rounded down to multiples of 4;
  // bytesPerPixel & 7 must be 1, 3 or 4. Refuses, before allocating, any size
  // below 4 (its rounded form holds no pixel) and a geometry whose byte counts
  // overflow; false also when the buffer cannot be allocated.
  bool Init(unsigned srcW, unsigned srcH, unsigned dstW, unsigned dstH, unsigned bytesPerPixel);
  // Loads src (rows srcStride bytes apart, or packed when srcStride <= W' * B) and
  // writes the packed DH' x DW' result to dst. False when unprepared or given a
  // null pointer. At 1 byte per pixel, with rounded sizes 80 x 60 -> 40 x 28 and
  // packed rows, it averages 2 x 2 blocks instead: min(dstH, 30) rows of 40 bytes.
  bool Scale(const unsigned char* src, unsigned int srcStride, unsigned char* dst);
  // The two interpolation passes on the last loaded source, per pixel size;
  // false when unprepared or prepared for another pixel size.
  bool ScaleI(unsigned char* dst);
  bool ScaleIII(unsigned char* dst);
  bool ScaleIV(unsigned char* dst);
  void UnInit();

 private:
  short Sinxx(float x);
  // Runs the passes for bytesPerPixel; with src set, loads the working copy from
  // it (rows srcStride apart) on the way.
  bool RunPasses(int bytesPerPixel, const unsigned char* src, std::size_t srcStride, unsigned char* dst);

  unsigned char* m_pBuffer = nullptr;
  unsigned char* m_pTemp = nullptr;
  uint16_t* m_pVertWeight = nullptr;
  uint32_t* m_pVertIndex = nullptr;
  uint16_t* m_pHorzWeight = nullptr;
  uint32_t* m_pHorzIndex = nullptr;
  unsigned m_srcWidth = 0;
  unsigned m_srcHeight = 0;
  unsigned m_dstWidth = 0;
  unsigned m_dstHeight = 0;
  int m_bytesPerPixel = 0;
  float m_yRatio = 1.0f;
  float m_xRatio = 1.0f;
  unsigned m_initDstHeight = 0;  // destination height as passed to Init (unrounded)
  // The last Scale left its result, not its source, at the start of the buffer:
  // done when the result is no larger, since the passes on that source would
  // give exactly these bytes again.
  bool m_holdsResult = false;
};

#endif
