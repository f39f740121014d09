// The curve-graded looks (types 2, 4, 5, 7, 8, 9) at 1920x1080 per variant
// level, masks already fitted, next to a per-channel table look-up of the same
// frame by libyuv.
#include "bench_util.h"
#include "engine/curve_looks.h"

namespace lumoconv2::bench {
namespace {

#define LOOK_BENCH(Op, Kernel, Who) \
  BENCHMARK_CAPTURE(RunEffectKernel, Op, Kernel, nullptr)->Name(#Op "/" Who)->Unit(benchmark::kMillisecond)

// Each look beside the peer's colour table on the same frame (the SSE2 level is
// the one today's processors run; plain for reference).
#if LUMOCONV2_HAVE_LIBYUV
#define PEER_BENCH(Op) \
  BENCHMARK_CAPTURE(ColorTablePeer, Op, nullptr)->Name(#Op "/libyuv_color_table")->Unit(benchmark::kMillisecond)
#else
#define PEER_BENCH(Op) static_assert(true, "")
#endif
#define LOOK_ROWS(Op, Name)                  \
  LOOK_BENCH(Op, Name##VariantSse2, "lumoconv2_sse2"); \
  LOOK_BENCH(Op, Name##VariantPlain, "lumoconv2_plain"); \
  PEER_BENCH(Op)

LOOK_ROWS(FT_CurveOverlay_1080p, CurveOverlay);
LOOK_ROWS(FT_TintScreen_1080p, TintScreen);
LOOK_ROWS(FT_FadeScreen_1080p, FadeScreen);
LOOK_ROWS(FT_ScreenCurve_1080p, ScreenCurve);
LOOK_ROWS(FT_CurveDarken_1080p, CurveDarken);
LOOK_ROWS(FT_BurnScreen_1080p, BurnScreen);

}  // namespace
}  // namespace lumoconv2::bench
