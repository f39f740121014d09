// The sketch, hue-colourise and tone-ramp looks at 1920x1080 per variant level,
// masks already fitted (hue colourise: mask 0 converted), next to the peer's
// colour table and box blur of the same frame with radius 24 (the 49 x 49 box
// of the colour sketch).
#include <vector>

#include "bench_util.h"
#include "engine/box_blur.h"
#include "engine/hue_colorize.h"
#include "engine/sketch.h"
#include "engine/tone_ramp.h"

#if LUMOCONV2_HAVE_LIBYUV
#include <libyuv.h>
#endif

namespace lumoconv2::bench {
namespace {

LUMOCONV2_LOOK_ROWS(FT_ColorSketch_1080p, ColorSketch, nullptr, 2);
LUMOCONV2_LOOK_ROWS(FT_GraySketch_1080p, GraySketch, nullptr, 2);
// The sketch looks have AVX-512 passes: their AVX2 rows beside the widest.
LUMOCONV2_LOOK_BENCH(FT_ColorSketch_1080p, ColorSketchVariantSse2, nullptr, 2, kUpToAvx2, "lumoconv2_sse2_impl_avx2");
LUMOCONV2_LOOK_BENCH(FT_GraySketch_1080p, GraySketchVariantSse2, nullptr, 2, kUpToAvx2, "lumoconv2_sse2_impl_avx2");
LUMOCONV2_LOOK_ROWS_SSSE3(FT_HueColorize_1080p, HueColorize, MaskToHueSat, 3);
LUMOCONV2_LOOK_ROWS(FT_ToneRamp_1080p, ToneRamp, nullptr, 1);

// The blur alone on a one-byte plane of the frame's size (49 x 49 box).
void BlurPlane(benchmark::State& state) {
  std::vector<uint8_t> plane = SyntheticBytes(kFramePixels, 3);
  std::vector<uint8_t> work(BoxBlurWorkBytes(kFrameWidth, kColorSketchBox));
  for (auto _ : state) {
    BoxBlurPlaneWithWork(plane.data(), kFrameWidth, kFrameHeight, kColorSketchBox, work.data());
    benchmark::ClobberMemory();
  }
  ReportFrame(state, kFramePixels, kFramePixels);
}
BENCHMARK(BlurPlane)->Name("BoxBlur49_plane_1080p/lumoconv2")->Unit(benchmark::kMillisecond);

#if LUMOCONV2_HAVE_LIBYUV
// The peer's box blur of the RGB32 frame, radius 24 (49 x 49), with its
// cumulative-sum buffer of width * height * 4 int32.
void BlurPeer(benchmark::State& state) {
  const std::vector<uint8_t> frame = SyntheticBytes(kFrameBytes, 1);
  std::vector<uint8_t> out(kFrameBytes);
  std::vector<int32_t> cumsum(kFramePixels * 4);
  for (auto _ : state) {
    libyuv::ARGBBlur(frame.data(), kFrameWidth * 4, out.data(), kFrameWidth * 4, cumsum.data(), kFrameWidth * 4,
                     kFrameWidth, kFrameHeight, 24);
    benchmark::ClobberMemory();
  }
  ReportLook(state, 0);
}
BENCHMARK(BlurPeer)->Name("FT_ColorSketch_1080p/libyuv_ARGBBlur_r24")->Unit(benchmark::kMillisecond);
BENCHMARK(BlurPeer)->Name("FT_GraySketch_1080p/libyuv_ARGBBlur_r24")->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace lumoconv2::bench
