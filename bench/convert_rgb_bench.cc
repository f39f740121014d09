// Packed RGB to YV12 and to RGB32 on one 1920x1080 frame, each next to the
// libyuv function with the same memory byte order (ours -> libyuv: RGB32 = ARGB,
// ARGB = BGRA, RGBA = ABGR, ABGR = RGBA, RGB555 = ARGB1555). x_memcpy is the
// ratio to a memcpy of the larger of the source and destination frames.
// The "_scalar", "_sse2" and "impl_avx2" rows pin (limit) the implementation.
#include <cstdint>
#include <vector>

#include "bench_util.h"
#include "common/cpu.h"
#include "lumoconv2/convert.h"

#if LUMOCONV2_HAVE_LIBYUV
#include <libyuv.h>
#endif

namespace lumoconv2::bench {
namespace {

constexpr int W = kFrameWidth, H = kFrameHeight;
// The std::size_t operand makes the product, and the byte counts derived from it, use std::size_t
// arithmetic instead of int.
constexpr std::size_t kPixels = std::size_t{W} * H;

using ToYv12 = void (*)(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t, int32_t,
                        int32_t, int32_t);

// Runs `convert(src, y, u, v)` on a frame of `bpp` bytes per pixel.
template <class Fn>
void RunToYv12(benchmark::State& state, int bpp, uint32_t impl, Fn convert) {
  // The source is tightly packed, with no padding between rows: 8,294,400 bytes at 4 bytes per
  // pixel, 6,220,800 at 3 and 4,147,200 at 2.
  const std::vector<uint8_t> src = SyntheticBytes(kPixels * bpp);
  // Each chroma plane has half the width and half the height, 960 * 540 = 518,400 samples, which
  // is a quarter of the luma plane.
  std::vector<uint8_t> y(kPixels), u(kPixels / 4), v(kPixels / 4);
  // Set after the buffers are filled and before the first call, so every timed conversion runs
  // under the same limit.
  SetImplementationMask(impl);
  for (auto _ : state) {
    convert(src.data(), y.data(), u.data(), v.data());
    benchmark::ClobberMemory();
  }
  // Restored before reporting, so that the benchmarks that follow do not inherit this row's limit.
  SetImplementationMask(kImplAll);
  // The three planes together take 1.5 bytes per pixel, less than even a 2-byte source, so the
  // source is the larger frame and sets the memcpy size.
  ReportFrame(state, kPixels, kPixels * bpp);
}

// Adapts a converter with the ToYv12 signature to the four-pointer callable that RunToYv12 times.
// The lambda captures fn and bpp by reference, which holds because RunToYv12 calls it only before
// returning.
void Ours(benchmark::State& state, ToYv12 fn, int bpp, uint32_t impl) {
  RunToYv12(state, bpp, impl, [&](const uint8_t* s, uint8_t* y, uint8_t* u, uint8_t* v) {
    // Strides are in bytes: W * bpp for the packed rows, W for luma and W / 2 for each chroma
    // plane. They must agree with the buffer sizes in RunToYv12.
    fn(s, W * bpp, y, u, v, W, W / 2, W, H, 0);
  });
}

// Defines and registers four rows for one converter: all implementations, up to AVX2, SSE2 only,
// and mask 0, which leaves no implementation bit set. The AVX2 limit is named after the slash, so
// that row shares its operation with the unlimited one and the libyuv peer. The SSE2 and scalar
// limits are part of the operation name, so those rows form operations of their own.
#define LUMOCONV2_BENCH_TO_YV12(op, fn, bpp)                                                             \
  void op##_ours(benchmark::State& s) { Ours(s, fn, bpp, kImplAll); }                                    \
  void op##_avx2(benchmark::State& s) { Ours(s, fn, bpp, kUpToAvx2); }                                   \
  void op##_sse2(benchmark::State& s) { Ours(s, fn, bpp, kImplSse2); }                                   \
  void op##_scalar(benchmark::State& s) { Ours(s, fn, bpp, 0); }                                         \
  BENCHMARK(op##_ours)->Name(#op "_1080p/lumoconv2")->Unit(benchmark::kMillisecond);                     \
  BENCHMARK(op##_avx2)->Name(#op "_1080p/lumoconv2_impl_avx2")->Unit(benchmark::kMillisecond);           \
  BENCHMARK(op##_sse2)->Name(#op "_1080p_sse2/lumoconv2")->Unit(benchmark::kMillisecond);                \
  BENCHMARK(op##_scalar)->Name(#op "_1080p_scalar/lumoconv2")->Unit(benchmark::kMillisecond);

// The last argument must be the format's real bytes per pixel, since it sets both the source size
// and its stride. Too small a value would make the converter read past the end of the source.
LUMOCONV2_BENCH_TO_YV12(RGB32ToYV12, RGB32ToYV12, 4)
LUMOCONV2_BENCH_TO_YV12(RGB24ToYV12, RGB24ToYV12, 3)
LUMOCONV2_BENCH_TO_YV12(ARGBToYV12, ARGBToYV12, 4)
LUMOCONV2_BENCH_TO_YV12(RGBAToYV12, RGBAToYV12, 4)
LUMOCONV2_BENCH_TO_YV12(ABGRToYV12, ABGRToYV12, 4)
LUMOCONV2_BENCH_TO_YV12(RGB555ToYV12, RGB555ToYV12, 2)
LUMOCONV2_BENCH_TO_YV12(RGB565ToYV12, RGB565ToYV12, 2)

// To RGB32: the destination (4 bytes per pixel) is the larger frame.
template <class Fn>
void RunToRgb32(benchmark::State& state, int bpp, uint32_t impl, Fn convert) {
  const std::vector<uint8_t> src = SyntheticBytes(kPixels * bpp);
  // Always 4 bytes per pixel, whatever the source format; bpp describes only the source here.
  std::vector<uint8_t> dst(kPixels * 4);
  SetImplementationMask(impl);
  for (auto _ : state) {
    convert(src.data(), dst.data());
    benchmark::ClobberMemory();
  }
  SetImplementationMask(kImplAll);
  // Every row of this group is therefore compared with the same memcpy of 8,294,400 bytes, which
  // keeps x_memcpy comparable between the 2-byte and 3-byte sources.
  ReportFrame(state, kPixels, kPixels * 4);
}

void Rgb24Ours(benchmark::State& s, uint32_t impl) {
  // The lambda needs no capture, because W and H are namespace-scope constants. The 3 sizes the
  // source and must match the RGB24 format.
  RunToRgb32(s, 3, impl, [](const uint8_t* src, uint8_t* dst) { RGB24ToRGB32(src, dst, W, H, 0); });
}
void Rgb565Ours(benchmark::State& s, uint32_t impl) {
  RunToRgb32(s, 2, impl, [](const uint8_t* src, uint8_t* dst) {
    // The source is generated as bytes but read as 16-bit pixels, so the pointer is cast; the
    // vector's heap storage is suitably aligned for that. No stride is passed.
    RGB565ToRGB32(reinterpret_cast<const uint16_t*>(src), dst, W, H);
  });
}
void Rgb555Ours(benchmark::State& s, uint32_t impl) {
  // Same size and default seed as the RGB565 run, so both formats convert identical source bytes.
  RunToRgb32(s, 2, impl, [](const uint8_t* src, uint8_t* dst) {
    RGB555ToRGB32(reinterpret_cast<const uint16_t*>(src), dst, W, H);
  });
}

// Takes a function of state and mask instead of a converter, because the converters to RGB32 do
// not share one signature: RGB24ToRGB32 takes a byte pointer and a fifth argument, the 16-bit ones
// a uint16_t pointer and four arguments. The rows and their naming follow LUMOCONV2_BENCH_TO_YV12.
#define LUMOCONV2_BENCH_TO_RGB32(op, body)                                                               \
  void op##_ours(benchmark::State& s) { body(s, kImplAll); }                                             \
  void op##_avx2(benchmark::State& s) { body(s, kUpToAvx2); }                                            \
  void op##_sse2(benchmark::State& s) { body(s, kImplSse2); }                                            \
  void op##_scalar(benchmark::State& s) { body(s, 0); }                                                  \
  BENCHMARK(op##_ours)->Name(#op "_1080p/lumoconv2")->Unit(benchmark::kMillisecond);                     \
  BENCHMARK(op##_avx2)->Name(#op "_1080p/lumoconv2_impl_avx2")->Unit(benchmark::kMillisecond);           \
  BENCHMARK(op##_sse2)->Name(#op "_1080p_sse2/lumoconv2")->Unit(benchmark::kMillisecond);                \
  BENCHMARK(op##_scalar)->Name(#op "_1080p_scalar/lumoconv2")->Unit(benchmark::kMillisecond);

// The first argument supplies both the function prefix and the row label, so it must be unique
// within this list and match the name given to the libyuv peer.
LUMOCONV2_BENCH_TO_RGB32(RGB24ToRGB32, Rgb24Ours)
LUMOCONV2_BENCH_TO_RGB32(RGB565ToRGB32, Rgb565Ours)
LUMOCONV2_BENCH_TO_RGB32(RGB555ToRGB32, Rgb555Ours)

#if LUMOCONV2_HAVE_LIBYUV
#define LUMOCONV2_PEER_TO_I420(op, peer, bpp)                                                          \
  void op##_libyuv(benchmark::State& s) {                                                              \
    RunToYv12(s, bpp, kImplAll, [](const uint8_t* src, uint8_t* y, uint8_t* u, uint8_t* v) {          \
      libyuv::peer(src, W * bpp, y, W, u, W / 2, v, W / 2, W, H);                                      \
    });                                                                                                \
  }                                                                                                    \
  BENCHMARK(op##_libyuv)->Name(#op "_1080p/libyuv")->Unit(benchmark::kMillisecond);

LUMOCONV2_PEER_TO_I420(RGB32ToYV12, ARGBToI420, 4)
LUMOCONV2_PEER_TO_I420(RGB24ToYV12, RGB24ToI420, 3)
LUMOCONV2_PEER_TO_I420(ARGBToYV12, BGRAToI420, 4)
LUMOCONV2_PEER_TO_I420(RGBAToYV12, ABGRToI420, 4)
LUMOCONV2_PEER_TO_I420(ABGRToYV12, RGBAToI420, 4)
LUMOCONV2_PEER_TO_I420(RGB555ToYV12, ARGB1555ToI420, 2)
LUMOCONV2_PEER_TO_I420(RGB565ToYV12, RGB565ToI420, 2)

#define LUMOCONV2_PEER_TO_ARGB(op, peer, bpp)                                                          \
  void op##_libyuv(benchmark::State& s) {                                                              \
    RunToRgb32(s, bpp, kImplAll,                                                                       \
               [](const uint8_t* src, uint8_t* dst) { libyuv::peer(src, W * bpp, dst, W * 4, W, H); }); \
  }                                                                                                    \
  BENCHMARK(op##_libyuv)->Name(#op "_1080p/libyuv")->Unit(benchmark::kMillisecond);

LUMOCONV2_PEER_TO_ARGB(RGB24ToRGB32, RGB24ToARGB, 3)
LUMOCONV2_PEER_TO_ARGB(RGB565ToRGB32, RGB565ToARGB, 2)
LUMOCONV2_PEER_TO_ARGB(RGB555ToRGB32, ARGB1555ToARGB, 2)
#endif

}  // namespace
}  // namespace lumoconv2::bench
