// The curve-graded looks (types 2, 4, 5, 7, 8, 9) at 1920x1080 per variant
// level, masks already fitted, next to a per-channel table look-up of the same
// frame by libyuv.
#include <vector>

#include "bench_util.h"
#include "common/cpu.h"
#include "engine/curve_looks.h"

#if LUMOCONV2_HAVE_LIBYUV
#include <libyuv.h>
#endif

namespace lumoconv2::bench {
namespace {

constexpr std::size_t kPixels = std::size_t{kFrameWidth} * kFrameHeight;
constexpr std::size_t kBytes = kPixels * 4;

void RunLook(benchmark::State& state, FilterKernel kernel) {
  std::vector<uint8_t> frame = SyntheticBytes(kBytes, 1);
  const std::vector<uint8_t> original = frame;
  std::vector<std::vector<uint8_t>> masks;
  for (uint32_t m = 0; m < 4; ++m) masks.push_back(SyntheticBytes(kBytes, 10 + m));
  unsigned char* slots[4] = {masks[0].data(), masks[1].data(), masks[2].data(), masks[3].data()};
  for (auto _ : state) {
    kernel(frame.data(), kFrameWidth, kFrameHeight, slots);
    benchmark::ClobberMemory();
  }
  ReportFrame(state, kPixels, kBytes);
}

#define LOOK_BENCH(Op, Kernel, Who) \
  BENCHMARK_CAPTURE(RunLook, Op, Kernel)->Name(#Op "/" Who)->Unit(benchmark::kMillisecond)

#if LUMOCONV2_HAVE_LIBYUV
// The peer's per-channel colour table on the same frame: the cost floor of a
// look that is one table look-up per byte.
void ColorTablePeer(benchmark::State& state) {
  std::vector<uint8_t> frame = SyntheticBytes(kBytes, 1);
  std::vector<uint8_t> table(256 * 4);
  for (int i = 0; i < 256 * 4; ++i) table[i] = static_cast<uint8_t>(255 - i / 4);
  for (auto _ : state) {
    libyuv::ARGBColorTable(frame.data(), kFrameWidth * 4, table.data(), 0, 0, kFrameWidth, kFrameHeight);
    benchmark::ClobberMemory();
  }
  ReportFrame(state, kPixels, kBytes);
}
#endif

// Each look beside the peer's colour table on the same frame (the SSE2 level is
// the one today's processors run; plain for reference).
#if LUMOCONV2_HAVE_LIBYUV
#define PEER_BENCH(Op) BENCHMARK(ColorTablePeer)->Name(#Op "/libyuv_color_table")->Unit(benchmark::kMillisecond)
#else
#define PEER_BENCH(Op) static_assert(true, "")
#endif
#define LOOK_ROWS(Op, Name)                  \
  LOOK_BENCH(Op, Name##Sse2, "lumoconv2_sse2"); \
  LOOK_BENCH(Op, Name##Plain, "lumoconv2_plain"); \
  PEER_BENCH(Op)

LOOK_ROWS(FT_CurveOverlay_1080p, CurveOverlay);
LOOK_ROWS(FT_TintScreen_1080p, TintScreen);
LOOK_ROWS(FT_FadeScreen_1080p, FadeScreen);
LOOK_ROWS(FT_ScreenCurve_1080p, ScreenCurve);
LOOK_ROWS(FT_CurveDarken_1080p, CurveDarken);
LOOK_ROWS(FT_BurnScreen_1080p, BurnScreen);

}  // namespace
}  // namespace lumoconv2::bench
