// Filter types 12 to 15 on a 1920x1080 RGB32 frame, per processor level, with
// libyuv's ARGBColorTable on the same frame beside each SSE2 row.
#include <cstring>
#include <string>
#include <vector>

#include "bench_util.h"
#include "engine/layered_filters.h"

#if LUMOCONV2_HAVE_LIBYUV
#include <libyuv.h>
#endif

namespace lumoconv2::bench {
namespace {

constexpr std::size_t kPixels = std::size_t{kFrameWidth} * kFrameHeight;

struct LayeredCase {
  const char* type;
  const char* level;
  FilterKernel kernel;
};

void RunLayered(benchmark::State& state, FilterKernel kernel) {
  const std::size_t bytes = kPixels * 4;
  const std::vector<uint8_t> source = SyntheticBytes(bytes, 3);
  std::vector<uint8_t> frame = source;
  std::vector<uint8_t> slots[4] = {SyntheticBytes(bytes, 5), SyntheticBytes(bytes, 7), std::vector<uint8_t>(bytes),
                                   std::vector<uint8_t>(bytes)};
  unsigned char* masks[4] = {slots[0].data(), slots[1].data(), slots[2].data(), slots[3].data()};
  kernel(frame.data(), kFrameWidth, kFrameHeight, masks);  // tables built outside the timing
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(frame.data(), source.data(), bytes);
    state.ResumeTiming();
    kernel(frame.data(), kFrameWidth, kFrameHeight, masks);
    benchmark::ClobberMemory();
  }
  ReportFrame(state, kPixels, bytes);
}

#if LUMOCONV2_HAVE_LIBYUV
void RunColorTablePeer(benchmark::State& state) {
  const std::size_t bytes = kPixels * 4;
  std::vector<uint8_t> frame = SyntheticBytes(bytes, 3);
  uint8_t table[256 * 4];
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 4; ++c) table[i * 4 + c] = static_cast<uint8_t>(255 - i);
  for (auto _ : state) {
    libyuv::ARGBColorTable(frame.data(), kFrameWidth * 4, table, 0, 0, kFrameWidth, kFrameHeight);
    benchmark::ClobberMemory();
  }
  ReportFrame(state, kPixels, bytes);
}
#endif

const LayeredCase kCases[] = {
    {"FT_CurveScreen", "plain", CurveScreenPlain},
    {"FT_CurveScreen", "mmx", CurveScreenMmx},
    {"FT_CurveScreen", "sse2", CurveScreenSse2},
    {"FT_TintSoftLight", "plain", TintSoftLightPlain},
    {"FT_TintSoftLight", "mmx", TintSoftLightMmx},
    {"FT_TintSoftLight", "sse2", TintSoftLightSse2},
    {"FT_TintSoftDarken", "plain", TintSoftDarkenPlain},
    {"FT_TintSoftDarken", "mmx", TintSoftDarkenMmx},
    {"FT_TintSoftDarken", "sse2", TintSoftDarkenSse2},
    {"FT_SoftOverlayScreen", "plain", SoftOverlayScreenPlain},
    {"FT_SoftOverlayScreen", "mmx", SoftOverlayScreenMmx},
    {"FT_SoftOverlayScreen", "sse2", SoftOverlayScreenSse2},
};

const bool kRegistered = [] {
  for (const LayeredCase& c : kCases) {
    const std::string op = std::string(c.type) + "_" + c.level + "_1080p";
    benchmark::RegisterBenchmark((op + "/lumoconv2").c_str(), RunLayered, c.kernel)->Unit(benchmark::kMillisecond);
#if LUMOCONV2_HAVE_LIBYUV
    if (std::string(c.level) == "sse2")
      benchmark::RegisterBenchmark((op + "/libyuv").c_str(), RunColorTablePeer)->Unit(benchmark::kMillisecond);
#endif
  }
  return true;
}();

}  // namespace
}  // namespace lumoconv2::bench
