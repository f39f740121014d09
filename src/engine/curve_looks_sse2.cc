// SSE2 implementations of the curve-graded looks' SIMD variants: 4 pixels per
// group, arithmetic in 16-bit lanes (bodies in curve_looks_simd.h, registers in
// curve_looks_sse2_lanes.h).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86

#include "engine/curve_looks.h"
#include "engine/curve_looks_sse2_lanes.h"

namespace lumoconv2 {

void CurveOverlayRun_sse2(uint8_t* f, std::size_t n, uint8_t* const* m) { curve_simd::CurveOverlayRun<Sse2>(f, n, m); }
void TintScreenRun_sse2(uint8_t* f, std::size_t n, uint8_t* const* m) { curve_simd::TintScreenRun<Sse2>(f, n, m); }
void FadeScreenRun_sse2(uint8_t* f, std::size_t n, uint8_t* const* m) { curve_simd::FadeScreenRun<Sse2>(f, n, m); }
void ScreenCurveRun_sse2(uint8_t* f, std::size_t n, uint8_t* const* m) { curve_simd::ScreenCurveRun<Sse2>(f, n, m); }
void CurveDarkenRun_sse2(uint8_t* f, std::size_t n, uint8_t* const* m) { curve_simd::CurveDarkenRun<Sse2>(f, n, m); }
void BurnScreenRun_sse2(uint8_t* f, std::size_t n, uint8_t* const* m) { curve_simd::BurnScreenRun<Sse2>(f, n, m); }

}  // namespace lumoconv2

#endif  // LUMOCONV2_ARCH_X86
