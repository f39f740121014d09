// CNewScale at 1, 3 and 4 bytes per pixel and CCovRGBYV12Resize (planar 4:2:0 and
// RGB32 frames), 1280x720 <-> 1920x1080, next to the peer's bilinear scalers on
// the same bytes.
#include "bench_util.h"
#include "common/cpu.h"
#include "lumoconv2/cov_rgb_yv12_resize.h"
#include "lumoconv2/new_scale.h"

#if LUMOCONV2_HAVE_LIBYUV
#include <libyuv.h>
#include <libyuv/scale_rgb.h>
#endif

namespace lumoconv2::bench {
namespace {

// Times resizing between 720p and 1080p in both directions, through CNewScale on packed pixels and
// CCovRGBYV12Resize on whole frames, with libyuv's scalers for comparison. Each function takes a
// source and destination size, allocates both buffers and does its setup before the loop, so only
// the scaling is timed. Results count destination pixels and bytes, whichever direction is run.
// BENCHMARK_CAPTURE binds the arguments, and the text before the slash in a row's name pairs ours
// with the peer on the same job.
struct Geometry {
  int sw, sh, dw, dh;
};
// A factor of 1.5 each way: 921600 source pixels become 2073600, and kDown reverses it.
constexpr Geometry kUp{1280, 720, 1920, 1080};
constexpr Geometry kDown{1920, 1080, 1280, 720};

// Times CNewScale at a given pixel size. Rows that leave out impl run with every implementation.
void ScaleOurs(benchmark::State& state, Geometry g, unsigned bpp, uint32_t impl = kImplAll) {
  // Starting the product with std::size_t keeps all of it in that type.
  const std::vector<uint8_t> src = SyntheticBytes(std::size_t{bpp} * g.sw * g.sh);
  std::vector<uint8_t> dst(std::size_t{bpp} * g.dw * g.dh);
  CNewScale scaler;
  // Failing here needs no mask reset, because the mask has not been changed yet.
  if (!scaler.Init(g.sw, g.sh, g.dw, g.dh, bpp)) {
    state.SkipWithError("Init failed");
    return;
  }
  // Comes after Init, so the limit applies to the Scale calls but not to the setup.
  SetImplementationMask(impl);
  for (auto _ : state) {
    // Only the source has a stride, 1280 * 4 = 5120 bytes for a four-byte 720p row. The
    // destination is sized for rows without padding.
    scaler.Scale(src.data(), g.sw * bpp, dst.data());
    benchmark::ClobberMemory();
  }
  // Puts the full set back for the benchmarks that follow.
  SetImplementationMask(kImplAll);
  ReportFrame(state, std::size_t{1} * g.dw * g.dh, dst.size());
}

#if LUMOCONV2_HAVE_LIBYUV
// Four bytes per pixel, with strides of exactly width * 4. It is registered twice below, as the
// peer of the RGB32 resize rows and of the four-byte CNewScale rows.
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

// Whole frames through CCovRGBYV12Resize: format 9 (planar), 1 (RGB32) or 0
// (RGB24; rows of these widths need no padding).
void ResizeOurs(benchmark::State& state, Geometry g, uint32_t format) {
  // Doubling keeps the planar format's 1.5 bytes per pixel an integer: 3, against 6 for RGB24 and
  // 8 for RGB32. Any format other than 9 and 0 is sized as four bytes per pixel.
  const std::size_t pixelHalves = format == 9 ? 3 : format == 0 ? 6 : 8;  // bytes per pixel, times 2
  // Multiplies before halving, so nothing is lost: 1280 * 720 * 3 / 2 = 1382400 bytes.
  const std::size_t srcBytes = std::size_t{1} * g.sw * g.sh * pixelHalves / 2;
  const std::size_t dstBytes = std::size_t{1} * g.dw * g.dh * pixelHalves / 2;
  const std::vector<uint8_t> src = SyntheticBytes(srcBytes);
  std::vector<uint8_t> dst(dstBytes);
  CCovRGBYV12Resize resize;
  const _VIFHead s{format, g.sw, g.sh}, d{format, g.dw, g.dh};
  // The first Convert runs outside the timing to prove that the pair of formats works, because the
  // loop ignores the return value.
  if (!resize.Init(&s, &d, 0) || !resize.Convert(src.data(), dst.data())) {
    state.SkipWithError("resize failed");
    return;
  }
  for (auto _ : state) {
    resize.Convert(src.data(), dst.data());
    benchmark::ClobberMemory();
  }
  ReportFrame(state, std::size_t{1} * g.dw * g.dh, dst.size());
}

#if LUMOCONV2_HAVE_LIBYUV
// The peer for format 9: one buffer holds the luma plane followed by two quarter-size chroma
// planes, as in ResizeOurs.
void ResizePlanarPeer(benchmark::State& state, Geometry g) {
  const std::vector<uint8_t> src = SyntheticBytes(std::size_t{1} * g.sw * g.sh * 3 / 2);
  std::vector<uint8_t> dst(std::size_t{1} * g.dw * g.dh * 3 / 2);
  const uint8_t* s = src.data();
  uint8_t* d = dst.data();
  // Luma plane sizes, from which the chroma offsets follow. For 720p, luma takes 921600 bytes, the
  // first chroma plane starts there and the second at 921600 * 5 / 4 = 1152000, ending at 1382400.
  // Both chroma planes have the same shape, so their order does not change the work.
  const std::size_t sy = std::size_t{1} * g.sw * g.sh, dy = std::size_t{1} * g.dw * g.dh;
  for (auto _ : state) {
    libyuv::I420Scale(s, g.sw, s + sy, g.sw / 2, s + sy * 5 / 4, g.sw / 2, g.sw, g.sh, d, g.dw, d + dy, g.dw / 2,
                      d + dy * 5 / 4, g.dw / 2, g.dw, g.dh, libyuv::kFilterBilinear);
    benchmark::ClobberMemory();
  }
  ReportFrame(state, std::size_t{1} * g.dw * g.dh, dst.size());
}
#endif

// The second macro argument only labels the instance; Name replaces the generated name in the
// output. The last argument is the format number passed to ResizeOurs.
BENCHMARK_CAPTURE(ResizeOurs, up_yv12, kUp, 9)
    ->Name("Resize_720p_to_1080p_yv12/lumoconv2")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ResizeOurs, down_yv12, kDown, 9)
    ->Name("Resize_1080p_to_720p_yv12/lumoconv2")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ResizeOurs, up_rgb32, kUp, 1)
    ->Name("Resize_720p_to_1080p_rgb32/lumoconv2")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ResizeOurs, down_rgb32, kDown, 1)
    ->Name("Resize_1080p_to_720p_rgb32/lumoconv2")
    ->Unit(benchmark::kMillisecond);
// Rows take 1280 * 3 = 3840 and 1920 * 3 = 5760 bytes, both multiples of four, so sizing the
// buffers by pixels alone is enough.
BENCHMARK_CAPTURE(ResizeOurs, up_rgb24, kUp, 0)
    ->Name("Resize_720p_to_1080p_rgb24/lumoconv2")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ResizeOurs, down_rgb24, kDown, 0)
    ->Name("Resize_1080p_to_720p_rgb24/lumoconv2")
    ->Unit(benchmark::kMillisecond);
#if LUMOCONV2_HAVE_LIBYUV
// These names repeat ours up to the slash; a change to one side must be made on the other or the
// pair comes apart.
BENCHMARK_CAPTURE(ResizePlanarPeer, up, kUp)->Name("Resize_720p_to_1080p_yv12/libyuv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ResizePlanarPeer, down, kDown)
    ->Name("Resize_1080p_to_720p_yv12/libyuv")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScalePeer, up_rgb32, kUp)->Name("Resize_720p_to_1080p_rgb32/libyuv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScalePeer, down_rgb32, kDown)
    ->Name("Resize_1080p_to_720p_rgb32/libyuv")
    ->Unit(benchmark::kMillisecond);
#endif

// The four-byte case is written out rather than made by the macro below, as it also has AVX2 rows
// and no scalar ones.
BENCHMARK_CAPTURE(ScaleOurs, up, kUp, 4)->Name("CNewScale_720p_to_1080p_bpp4/lumoconv2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScaleOurs, down, kDown, 4)
    ->Name("CNewScale_1080p_to_720p_bpp4/lumoconv2")
    ->Unit(benchmark::kMillisecond);
// Without the AVX-512 kernel, beside the widest.
BENCHMARK_CAPTURE(ScaleOurs, up_avx2, kUp, 4, kUpToAvx2)
    ->Name("CNewScale_720p_to_1080p_bpp4/lumoconv2_impl_avx2")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScaleOurs, down_avx2, kDown, 4, kUpToAvx2)
    ->Name("CNewScale_1080p_to_720p_bpp4/lumoconv2_impl_avx2")
    ->Unit(benchmark::kMillisecond);
// Here the limit is part of the op, before the slash, so these rows stand apart from the
// unrestricted ones, while the AVX2 rows share their op.
BENCHMARK_CAPTURE(ScaleOurs, up_sse2, kUp, 4, kImplSse2)
    ->Name("CNewScale_720p_to_1080p_bpp4_sse2/lumoconv2")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScaleOurs, down_sse2, kDown, 4, kImplSse2)
    ->Name("CNewScale_1080p_to_720p_bpp4_sse2/lumoconv2")
    ->Unit(benchmark::kMillisecond);
// 1 and 3 bytes per pixel, also limited to SSE2 and to the scalar model.
#define LUMOCONV2_SCALE_BENCH(bpp)                                                                          \
  BENCHMARK_CAPTURE(ScaleOurs, up, kUp, bpp)                                                               \
      ->Name("CNewScale_720p_to_1080p_bpp" #bpp "/lumoconv2")                                              \
      ->Unit(benchmark::kMillisecond);                                                                     \
  BENCHMARK_CAPTURE(ScaleOurs, down, kDown, bpp)                                                           \
      ->Name("CNewScale_1080p_to_720p_bpp" #bpp "/lumoconv2")                                              \
      ->Unit(benchmark::kMillisecond);                                                                     \
  BENCHMARK_CAPTURE(ScaleOurs, up_sse2, kUp, bpp, kImplSse2)                                               \
      ->Name("CNewScale_720p_to_1080p_bpp" #bpp "_sse2/lumoconv2")                                         \
      ->Unit(benchmark::kMillisecond);                                                                     \
  BENCHMARK_CAPTURE(ScaleOurs, down_sse2, kDown, bpp, kImplSse2)                                           \
      ->Name("CNewScale_1080p_to_720p_bpp" #bpp "_sse2/lumoconv2")                                         \
      ->Unit(benchmark::kMillisecond);                                                                     \
  BENCHMARK_CAPTURE(ScaleOurs, up_scalar, kUp, bpp, 0)                                                     \
      ->Name("CNewScale_720p_to_1080p_bpp" #bpp "_scalar/lumoconv2")                                       \
      ->Unit(benchmark::kMillisecond);                                                                     \
  BENCHMARK_CAPTURE(ScaleOurs, down_scalar, kDown, bpp, 0)                                                 \
      ->Name("CNewScale_1080p_to_720p_bpp" #bpp "_scalar/lumoconv2")                                       \
      ->Unit(benchmark::kMillisecond)
// Registers six rows: up and down, each with all implementations, SSE2 only and mask 0. The
// macro's last statement has no semicolon, so the one here completes it. The argument is also
// turned into text, giving names such as CNewScale_720p_to_1080p_bpp1_sse2, so it must be a plain
// number.
LUMOCONV2_SCALE_BENCH(1);
LUMOCONV2_SCALE_BENCH(3);
#if LUMOCONV2_HAVE_LIBYUV
BENCHMARK_CAPTURE(ScalePeer, up, kUp)->Name("CNewScale_720p_to_1080p_bpp4/libyuv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScalePeer, down, kDown)->Name("CNewScale_1080p_to_720p_bpp4/libyuv")->Unit(benchmark::kMillisecond);

// One byte per pixel, so each stride equals the width.
void PlanePeer(benchmark::State& state, Geometry g) {
  const std::vector<uint8_t> src = SyntheticBytes(std::size_t{1} * g.sw * g.sh);
  std::vector<uint8_t> dst(std::size_t{1} * g.dw * g.dh);
  for (auto _ : state) {
    libyuv::ScalePlane(src.data(), g.sw, g.sw, g.sh, dst.data(), g.dw, g.dw, g.dh, libyuv::kFilterBilinear);
    benchmark::ClobberMemory();
  }
  ReportFrame(state, std::size_t{1} * g.dw * g.dh, dst.size());
}
// Uses RGBScale, which comes from the separate scale_rgb.h header included at the top. Strides are
// width * 3 without padding, matching the layout ScaleOurs uses at three bytes per pixel.
void Rgb24Peer(benchmark::State& state, Geometry g) {
  const std::vector<uint8_t> src = SyntheticBytes(std::size_t{3} * g.sw * g.sh);
  std::vector<uint8_t> dst(std::size_t{3} * g.dw * g.dh);
  for (auto _ : state) {
    libyuv::RGBScale(src.data(), g.sw * 3, g.sw, g.sh, dst.data(), g.dw * 3, g.dw, g.dh, libyuv::kFilterBilinear);
    benchmark::ClobberMemory();
  }
  ReportFrame(state, std::size_t{1} * g.dw * g.dh, dst.size());
}
BENCHMARK_CAPTURE(PlanePeer, up, kUp)->Name("CNewScale_720p_to_1080p_bpp1/libyuv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlanePeer, down, kDown)->Name("CNewScale_1080p_to_720p_bpp1/libyuv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Rgb24Peer, up, kUp)->Name("CNewScale_720p_to_1080p_bpp3/libyuv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Rgb24Peer, down, kDown)->Name("CNewScale_1080p_to_720p_bpp3/libyuv")->Unit(benchmark::kMillisecond);
// The same measurement as the bpp3 rows under a second name, so the RGB24 rows of ResizeOurs have
// a peer with the same op.
BENCHMARK_CAPTURE(Rgb24Peer, up_rgb24, kUp)->Name("Resize_720p_to_1080p_rgb24/libyuv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Rgb24Peer, down_rgb24, kDown)
    ->Name("Resize_1080p_to_720p_rgb24/libyuv")
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace lumoconv2::bench
