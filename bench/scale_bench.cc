// CNewScale at 4 bytes per pixel, 1280x720 <-> 1920x1080, next to the peer's
// bilinear ARGB scaler on the same bytes.
#include "bench_util.h"
#include "lumoconv2/new_scale.h"

#if LUMOCONV2_HAVE_LIBYUV
#include <libyuv.h>
#endif

namespace lumoconv2::bench {
namespace {

struct Geometry {
  int sw, sh, dw, dh;
};
constexpr Geometry kUp{1280, 720, 1920, 1080};
constexpr Geometry kDown{1920, 1080, 1280, 720};

void ScaleOurs(benchmark::State& state, Geometry g) {
  const std::vector<uint8_t> src = SyntheticBytes(std::size_t{4} * g.sw * g.sh);
  std::vector<uint8_t> dst(std::size_t{4} * g.dw * g.dh);
  CNewScale scaler;
  if (!scaler.Init(g.sw, g.sh, g.dw, g.dh, 4)) {
    state.SkipWithError("Init failed");
    return;
  }
  for (auto _ : state) {
    scaler.Scale(src.data(), g.sw * 4u, dst.data());
    benchmark::ClobberMemory();
  }
  ReportFrame(state, std::size_t{1} * g.dw * g.dh, dst.size());
}

#if LUMOCONV2_HAVE_LIBYUV
void ScalePeer(benchmark::State& state, Geometry g) {
  const std::vector<uint8_t> src = SyntheticBytes(std::size_t{4} * g.sw * g.sh);
  std::vector<uint8_t> dst(std::size_t{4} * g.dw * g.dh);
  for (auto _ : state) {
    libyuv::ARGBScale(src.data(), g.sw * 4, g.sw, g.sh, dst.data(), g.dw * 4, g.dw, g.dh, libyuv::kFilterBilinear);
    benchmark::ClobberMemory();
  }
  ReportFrame(state, std::size_t{1} * g.dw * g.dh, dst.size());
}
#endif

BENCHMARK_CAPTURE(ScaleOurs, up, kUp)->Name("CNewScale_720p_to_1080p_bpp4/lumoconv2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScaleOurs, down, kDown)
    ->Name("CNewScale_1080p_to_720p_bpp4/lumoconv2")
    ->Unit(benchmark::kMillisecond);
#if LUMOCONV2_HAVE_LIBYUV
BENCHMARK_CAPTURE(ScalePeer, up, kUp)->Name("CNewScale_720p_to_1080p_bpp4/libyuv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScalePeer, down, kDown)->Name("CNewScale_1080p_to_720p_bpp4/libyuv")->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace lumoconv2::bench
