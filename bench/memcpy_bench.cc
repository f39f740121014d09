// The baseline itself: a memcpy of one 1920x1080 RGB32 frame.
#include <cstring>

#include "bench_util.h"

namespace lumoconv2::bench {
namespace {

void Memcpy_1080p_rgb32(benchmark::State& state) {
  const std::size_t bytes = std::size_t{kFrameWidth} * kFrameHeight * 4;
  std::vector<uint8_t> src = SyntheticBytes(bytes), dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::ClobberMemory();
  }
  ReportFrame(state, std::size_t{kFrameWidth} * kFrameHeight, bytes);
}
BENCHMARK(Memcpy_1080p_rgb32)->Name("Memcpy_1080p_rgb32/memcpy")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumoconv2::bench

BENCHMARK_MAIN();
