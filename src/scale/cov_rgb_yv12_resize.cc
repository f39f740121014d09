#include "lumoconv2/cov_rgb_yv12_resize.h"

CCovRGBYV12Resize::CCovRGBYV12Resize() = default;

CCovRGBYV12Resize::~CCovRGBYV12Resize() = default;

int CCovRGBYV12Resize::Init(const _VIFHead* src, const _VIFHead* dst, int userValue) {
  m_userValue = userValue;
  if (!src || !dst) {
    m_ready = 0;
    m_pixelLayout = kNone;
    return 0;
  }
  // Remembered before the format is examined, so a refused call also counts.
  const int32_t format = static_cast<int32_t>(src->format);
  m_geometryChanged = format != m_lastFormat || src->width != m_lastSrcWidth || src->height != m_lastSrcHeight ||
                      dst->width != m_lastDstWidth || dst->height != m_lastDstHeight;
  m_lastFormat = format;
  m_lastSrcWidth = src->width;
  m_lastSrcHeight = src->height;
  m_lastDstWidth = dst->width;
  m_lastDstHeight = dst->height;

  switch (src->format) {
    case 0: m_pixelLayout = kPacked3; break;
    case 1: m_pixelLayout = kPacked4; break;
    case 9:
    case 15: m_pixelLayout = kPlanar; break;
    default:
      m_ready = 0;
      m_pixelLayout = kNone;
      return 0;
  }
  m_srcWidth = src->width;
  m_srcHeight = src->height;
  m_dstWidth = dst->width;
  m_dstHeight = dst->height;
  if (m_pixelLayout != kPlanar && m_geometryChanged) {
    // The scaler refuses sizes it cannot work, and a non-positive size is not
    // handed to it (it would read as a huge unsigned one); Convert then reports 0.
    m_scaler.UnInit();
    if (m_srcWidth > 0 && m_srcHeight > 0 && m_dstWidth > 0 && m_dstHeight > 0)
      m_scaler.Init(static_cast<unsigned>(m_srcWidth), static_cast<unsigned>(m_srcHeight),
                    static_cast<unsigned>(m_dstWidth), static_cast<unsigned>(m_dstHeight),
                    static_cast<unsigned>(m_pixelLayout));
    ++m_scalerPreparations;
  }
  m_ready = 1;
  return 1;
}

int CCovRGBYV12Resize::Convert(const unsigned char* src, unsigned char* dst) {
  switch (m_pixelLayout) {
    case kPlanar:
      return m_planeResize.ResizeFrame(src, m_srcWidth, m_srcHeight, dst, m_dstWidth, m_dstHeight) ? 1 : 0;
    case kPacked3: {
      // 3 * width rounded up to a multiple of 4.
      const unsigned stride = (static_cast<unsigned>(m_srcWidth) + 1) * 3 & ~3u;
      return m_scaler.Scale(src, stride, dst) ? 1 : 0;
    }
    case kPacked4: return m_scaler.Scale(src, static_cast<unsigned>(m_srcWidth) * 4, dst) ? 1 : 0;
    default: return 0;
  }
}
