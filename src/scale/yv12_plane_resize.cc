#include "lumoconv2/yv12_plane_resize.h"

#include <cstdlib>

#include "scale/plane_resize.h"

namespace {

// The plain variant: its scalar model.
int ResizePlanePlain(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh, uint8_t* work) {
  return lumoconv2::ResizePlaneWith(lumoconv2::kPlaneRowFns_c, src, sw, sh, dst, dw, dh, work);
}

// The vector variant computes the plain bytes; its implementation is chosen
// from kPlaneRowImpls once per frame.
int ResizePlaneVector(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh, uint8_t* work) {
  return lumoconv2::ResizePlaneWith(*lumoconv2::Choose(lumoconv2::kPlaneRowImpls), src, sw, sh, dst, dw, dh, work);
}

}  // namespace

CYV12PlaneResize::CYV12PlaneResize() {
  // CPUID leaf 1, EDX: bit 26 SSE2 selects the vector variant. The MMX-level
  // variant (bit 23) would give the same bytes as the plain one, which runs then.
  const uint32_t edx = lumoconv2::HasCpuId() ? lumoconv2::CpuId(1).edx : 0;
  m_kernel = (edx & (1u << 26)) ? ResizePlaneVector : ResizePlanePlain;
}

CYV12PlaneResize::~CYV12PlaneResize() { std::free(m_work); }

int CYV12PlaneResize::ResizePlane(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh, uint8_t* work) {
  return ResizePlaneVector(src, sw, sh, dst, dw, dh, work);
}

int CYV12PlaneResize::ResizeFrame(const uint8_t* src, int srcW, int srcH, uint8_t* dst, int dstW, int dstH) {
  if (!src || !dst) return 0;
  if ((srcW | srcH | dstW | dstH) & 1) return 0;
  if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return 0;
  if (dstW > lumoconv2::kPlaneMaxWidth || dstH > lumoconv2::kPlaneMaxHeight) return 0;

  // max(w) x max(h) x 3 / 2 bytes: at least the dstW x srcH x 3 / 2 the three
  // planes' horizontal passes write.
  const std::size_t w = static_cast<std::size_t>(srcW > dstW ? srcW : dstW);
  const std::size_t h = static_cast<std::size_t>(srcH > dstH ? srcH : dstH);
  if (w > static_cast<std::size_t>(-1) / 3 / h) return 0;
  const std::size_t need = w * h * 3 / 2;
  if (!m_work || need > m_capacity) {
    std::free(m_work);
    m_work = static_cast<uint8_t*>(std::malloc(need));
    m_capacity = m_work ? need : 0;
    if (!m_work) return 0;
  }

  // The planes as m_kernel makes them, all three in one go.
  const lumoconv2::PlaneRowFns& fns =
      m_kernel == ResizePlanePlain ? lumoconv2::kPlaneRowFns_c : *lumoconv2::Choose(lumoconv2::kPlaneRowImpls);
  return lumoconv2::ResizeFrameWith(fns, src, srcW, srcH, dst, dstW, dstH, m_work);
}
