// The curve-graded looks (types 2, 4, 5, 7, 8, 9) at 1920x1080 per variant
// level, masks already fitted, next to a per-channel table look-up of the same
// frame by libyuv.
#include "bench_util.h"
#include "common/cpu.h"
#include "engine/curve_looks.h"

namespace lumoconv2::bench {
namespace {

#define LOOK_BENCH(Op, Kernel, Masks, Impl, Who)                                           \
  BENCHMARK_CAPTURE(RunEffectKernel, Op, Kernel, nullptr, Masks, Impl)->Name(#Op "/" Who)->Unit( \
      benchmark::kMillisecond)

// Each look beside the peer's colour table on the same frame: the SSE2 level
// (the one today's processors run) with the widest implementation, then
// limited to the SSE2 implementation, and plain for reference. `Masks` is how
// many texture masks the look reads.
#if LUMOCONV2_HAVE_LIBYUV
#define PEER_BENCH(Op) \
  BENCHMARK_CAPTURE(ColorTablePeer, Op, nullptr)->Name(#Op "/libyuv_color_table")->Unit(benchmark::kMillisecond)
#else
#define PEER_BENCH(Op) static_assert(true, "")
#endif
#define LOOK_ROWS(Op, Name, Masks)                                                 \
  LOOK_BENCH(Op, Name##VariantSse2, Masks, kImplAll, "lumoconv2_sse2");            \
  LOOK_BENCH(Op, Name##VariantSse2, Masks, kImplSse2, "lumoconv2_sse2_impl_sse2"); \
  LOOK_BENCH(Op, Name##VariantPlain, Masks, kImplAll, "lumoconv2_plain");          \
  PEER_BENCH(Op)

LOOK_ROWS(FT_CurveOverlay_1080p, CurveOverlay, 2);
LOOK_ROWS(FT_TintScreen_1080p, TintScreen, 2);
LOOK_ROWS(FT_FadeScreen_1080p, FadeScreen, 3);
LOOK_ROWS(FT_ScreenCurve_1080p, ScreenCurve, 1);
LOOK_ROWS(FT_CurveDarken_1080p, CurveDarken, 2);
LOOK_ROWS(FT_BurnScreen_1080p, BurnScreen, 2);

}  // namespace
}  // namespace lumoconv2::bench
