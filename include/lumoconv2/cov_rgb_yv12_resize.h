// CCovRGBYV12Resize: resizes whole frames without changing their format:
// packed RGB24 / RGB32 through CNewScale, planar 4:2:0 through CYV12PlaneResize.
#ifndef LUMOCONV2_COV_RGB_YV12_RESIZE_H
#define LUMOCONV2_COV_RGB_YV12_RESIZE_H

#include <cstdint>

#include "lumoconv2/export.h"
#include "lumoconv2/new_scale.h"
#include "lumoconv2/types.h"
#include "lumoconv2/yv12_plane_resize.h"

class LUMOCONV2_API CCovRGBYV12Resize {
 public:
  CCovRGBYV12Resize();
  ~CCovRGBYV12Resize();
  CCovRGBYV12Resize(const CCovRGBYV12Resize&) = delete;
  CCovRGBYV12Resize& operator=(const CCovRGBYV12Resize&) = delete;

  // Takes the source format (0 RGB24, 1 RGB32, 9 or 15 planar 4:2:0) and both
  // sizes; the destination's format is not read. Prepares the scaler again
  // only when the format or a size differs from the previous call. Returns 1,
  // or 0 for another format, a non-positive size or a packed geometry the
  // scaler refuses (Convert then returns 0 until an Init succeeds).
  int Init(const _VIFHead* src, const _VIFHead* dst, int userValue);
  // Resizes one frame into dst, sized by the caller for the destination
  // geometry (packed: sizes rounded down to multiples of 4, rows packed;
  // RGB24 source rows are 3 * width rounded up to 4 bytes). Returns 1 or 0.
  int Convert(const unsigned char* src, unsigned char* dst);

 private:
  friend struct ScaleTestAccess;
  enum Layout : int32_t { kNone = 0, kPlanar = 1, kPacked3 = 3, kPacked4 = 4 };

  int32_t m_ready = 0;
  int32_t m_userValue = 0;
  int32_t m_pixelLayout = kNone;
  int32_t m_srcWidth = 0, m_srcHeight = 0;
  int32_t m_dstWidth = 0, m_dstHeight = 0;
  CNewScale m_scaler;
  int32_t m_lastFormat = -1;
  int32_t m_lastSrcWidth = 0, m_lastSrcHeight = 0;
  int32_t m_lastDstWidth = 0, m_lastDstHeight = 0;
  int32_t m_geometryChanged = 1;
  uint32_t m_scalerPreparations = 0;  // how often Init prepared the scaler
  bool m_scalerPrepared = false;      // the last preparation succeeded
  CYV12PlaneResize m_planeResize;
};

#endif
