#include "lumoconv2/cov_rgb_yv12_resize.h"

namespace {

// Row length of a packed source: 3 * width rounded up to a multiple of 4
// (computed as ((width + 1) * 3) & ~3), or 4 * width.
uint64_t PackedSourceStride(int32_t bytesPerPixel, int32_t width) {
  const uint64_t w = static_cast<uint64_t>(width);
  return bytesPerPixel == 3 ? ((w + 1) * 3) & ~uint64_t{3} : w * 4;
}

}  // namespace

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
  const bool positive = m_srcWidth > 0 && m_srcHeight > 0 && m_dstWidth > 0 && m_dstHeight > 0;
  if (m_pixelLayout != kPlanar && m_geometryChanged) {
    // A non-positive size is not handed to the scaler (it would read as a huge
    // unsigned one), nor a source whose rows Convert could not describe.
    m_scaler.UnInit();
    m_scalerPrepared = positive && PackedSourceStride(m_pixelLayout, m_srcWidth) <= UINT32_MAX &&
                       m_scaler.Init(static_cast<unsigned>(m_srcWidth), static_cast<unsigned>(m_srcHeight),
                                     static_cast<unsigned>(m_dstWidth), static_cast<unsigned>(m_dstHeight),
                                     static_cast<unsigned>(m_pixelLayout));
    ++m_scalerPreparations;
  }
  // Nothing to resize (a non-positive size, or a packed geometry the scaler
  // refused, such as one below 4 x 4): refused like an unknown format.
  if (!positive || (m_pixelLayout != kPlanar && !m_scalerPrepared)) {
    m_ready = 0;
    m_pixelLayout = kNone;
    return 0;
  }
  m_ready = 1;
  return 1;
}

int CCovRGBYV12Resize::Convert(const unsigned char* src, unsigned char* dst) {
  switch (m_pixelLayout) {
    case kPlanar:
      return m_planeResize.ResizeFrame(src, m_srcWidth, m_srcHeight, dst, m_dstWidth, m_dstHeight) ? 1 : 0;
    case kPacked3:
    case kPacked4: {
      const auto stride = static_cast<unsigned>(PackedSourceStride(m_pixelLayout, m_srcWidth));
      return m_scaler.Scale(src, stride, dst) ? 1 : 0;
    }
    default: return 0;
  }
}
