// YV12 -> packed RGB and packed 4:2:2 <-> YV12 at 1920x1080, single-threaded,
// next to libyuv's equivalents (same memory byte order). x_memcpy is relative
// to a memcpy of the packed image's bytes. The "impl_avx2" rows limit ours to
// AVX2 where a wider implementation exists.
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

constexpr int kW = kFrameWidth, kH = kFrameHeight;

// Buffers for one conversion in either direction. Both the planar and the packed side are filled
// with synthetic bytes, so the same type serves as source or destination, and the destination's
// memory has already been written before timing starts.
struct Frame {
  // Each buffer gets its own seed, so the planes do not repeat one another. The packed size uses
  // the parameter because bpp is declared after packed and is not yet initialized at that point.
  explicit Frame(int packedBytesPerPixel)
      : y(SyntheticBytes(std::size_t(kW) * kH, 1)), u(SyntheticBytes(std::size_t(kW / 2) * (kH / 2), 2)),
        v(SyntheticBytes(std::size_t(kW / 2) * (kH / 2), 3)),
        packed(SyntheticBytes(std::size_t(kW) * kH * packedBytesPerPixel, 4)), bpp(packedBytesPerPixel) {}
  std::vector<uint8_t> y, u, v, packed;
  int bpp;
  // Bytes per packed row without padding: 7680 at 4 bytes per pixel, 5760 at 3 and 3840 at 2.
  int stride() const { return kW * bpp; }
};

using ToPackedFn = void (*)(uint8_t*, int32_t, const uint8_t*, const uint8_t*, const uint8_t*,
                            int32_t, int32_t, int32_t, int32_t, int32_t);
using ToPlanarFn = void (*)(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t,
                            int32_t, int32_t, int32_t, int32_t);

// Times one planar-to-packed converter under the given mask. The frame is built before the loop,
// so filling it is not timed.
void RunToPacked(benchmark::State& state, ToPackedFn fn, int bpp, uint32_t impl = kImplAll) {
  Frame f(bpp);
  SetImplementationMask(impl);
  for (auto _ : state) {
    // The packed destination and its stride come first, then the three source planes. One stride,
    // kW / 2, covers both chroma planes.
    fn(f.packed.data(), f.stride(), f.y.data(), f.u.data(), f.v.data(), kW, kW / 2, kW, kH, 0);
    benchmark::ClobberMemory();
  }
  SetImplementationMask(kImplAll);
  // The byte count is taken from the packed buffer, so it follows bpp: 4,147,200 for a 2-byte
  // format and 8,294,400 for a 4-byte one.
  ReportFrame(state, std::size_t(kW) * kH, f.packed.size());
}

void RunToPlanar(benchmark::State& state, ToPlanarFn fn, uint32_t impl = kImplAll) {
  // Packed 4:2:2 stores two pixels in four bytes, two luma samples and one of each chroma, hence a
  // fixed 2 bytes per pixel and no bpp parameter.
  Frame f(2);
  SetImplementationMask(impl);
  for (auto _ : state) {
    // The same argument order as in RunToPacked, but here the packed buffer is the source and the
    // planes are overwritten on each iteration.
    fn(f.packed.data(), f.stride(), f.y.data(), f.u.data(), f.v.data(), kW, kW / 2, kW, kH, 0);
    benchmark::ClobberMemory();
  }
  SetImplementationMask(kImplAll);
  ReportFrame(state, std::size_t(kW) * kH, f.packed.size());
}

#define LUMOCONV2_BENCH_TO_PACKED(fn, bpp)                                                   \
  void fn##_ours(benchmark::State& s) { RunToPacked(s, fn, bpp); }                           \
  BENCHMARK(fn##_ours)->Name(#fn "_1080p/lumoconv2")->Unit(benchmark::kMillisecond);
// Expands the plain macro first, so a single use registers both the unlimited row and the
// AVX2-limited one. Using both macros for the same converter would define its _ours function
// twice.
#define LUMOCONV2_BENCH_TO_PACKED_AVX2(fn, bpp)                                                \
  LUMOCONV2_BENCH_TO_PACKED(fn, bpp)                                                         \
  void fn##_avx2(benchmark::State& s) { RunToPacked(s, fn, bpp, kUpToAvx2); }                \
  BENCHMARK(fn##_avx2)->Name(#fn "_1080p/lumoconv2_impl_avx2")->Unit(benchmark::kMillisecond);
#define LUMOCONV2_BENCH_TO_PLANAR(fn)                                                        \
  void fn##_ours(benchmark::State& s) { RunToPlanar(s, fn); }                                \
  BENCHMARK(fn##_ours)->Name(#fn "_1080p/lumoconv2")->Unit(benchmark::kMillisecond);
#define LUMOCONV2_BENCH_TO_PLANAR_AVX2(fn)                                                     \
  LUMOCONV2_BENCH_TO_PLANAR(fn)                                                              \
  void fn##_avx2(benchmark::State& s) { RunToPlanar(s, fn, kUpToAvx2); }                     \
  BENCHMARK(fn##_avx2)->Name(#fn "_1080p/lumoconv2_impl_avx2")->Unit(benchmark::kMillisecond);

// The number must be the packed format's bytes per pixel, because Frame derives the buffer size
// and the stride from it.
LUMOCONV2_BENCH_TO_PACKED_AVX2(YV12ToRGB32, 4)
LUMOCONV2_BENCH_TO_PACKED_AVX2(YV12ToRGB24, 3)
LUMOCONV2_BENCH_TO_PACKED_AVX2(YV12ToABGR, 4)
LUMOCONV2_BENCH_TO_PACKED_AVX2(YV12ToARGB, 4)
LUMOCONV2_BENCH_TO_PACKED_AVX2(YV12ToRGBA, 4)
LUMOCONV2_BENCH_TO_PACKED_AVX2(YV12ToRGB555, 2)
LUMOCONV2_BENCH_TO_PACKED_AVX2(YV12ToRGB565, 2)
LUMOCONV2_BENCH_TO_PLANAR_AVX2(YUY2ToYV12)
LUMOCONV2_BENCH_TO_PLANAR_AVX2(UYVYToYV12)
LUMOCONV2_BENCH_TO_PACKED_AVX2(YV12ToYUY2, 2)
LUMOCONV2_BENCH_TO_PACKED_AVX2(YV12ToUYVY, 2)

#if LUMOCONV2_HAVE_LIBYUV
// libyuv names register order: our RGB32 (B,G,R,A) is its ARGB, ARGB its BGRA,
// RGBA its ABGR, ABGR its RGBA.
using PeerToPacked = int (*)(const uint8_t*, int, const uint8_t*, int, const uint8_t*, int,
                             uint8_t*, int, int, int);
using PeerToPlanar = int (*)(const uint8_t*, int, uint8_t*, int, uint8_t*, int, uint8_t*, int,
                             int, int);

// The libyuv counterpart of RunToPacked, with the same seeds, sizes and byte count, so the two
// rows differ only in the converter. It sets no mask, as none of our converters run in the loop.
void PeerRunToPacked(benchmark::State& state, PeerToPacked fn, int bpp) {
  Frame f(bpp);
  for (auto _ : state) {
    // The order is the reverse of ours: source planes first, each followed by its own stride, and
    // the packed destination last.
    fn(f.y.data(), kW, f.u.data(), kW / 2, f.v.data(), kW / 2, f.packed.data(), f.stride(), kW, kH);
    benchmark::ClobberMemory();
  }
  ReportFrame(state, std::size_t(kW) * kH, f.packed.size());
}

void PeerRunToPlanar(benchmark::State& state, PeerToPlanar fn) {
  Frame f(2);
  for (auto _ : state) {
    fn(f.packed.data(), f.stride(), f.y.data(), kW, f.u.data(), kW / 2, f.v.data(), kW / 2, kW, kH);
    benchmark::ClobberMemory();
  }
  ReportFrame(state, std::size_t(kW) * kH, f.packed.size());
}

// Builds the label from our converter's name, not the peer's, so that both rows carry the same
// operation before the slash.
#define LUMOCONV2_PEER_TO_PACKED(ours, peer, bpp)                                              \
  void ours##_peer(benchmark::State& s) { PeerRunToPacked(s, libyuv::peer, bpp); }           \
  BENCHMARK(ours##_peer)->Name(#ours "_1080p/libyuv")->Unit(benchmark::kMillisecond);
#define LUMOCONV2_PEER_TO_PLANAR(ours, peer)                                                   \
  void ours##_peer(benchmark::State& s) { PeerRunToPlanar(s, libyuv::peer); }                \
  BENCHMARK(ours##_peer)->Name(#ours "_1080p/libyuv")->Unit(benchmark::kMillisecond);

// YV12 and I420 differ in the order in which the chroma planes are stored. Here each plane is
// passed by its own pointer, so the I420 functions fit without any reordering.
LUMOCONV2_PEER_TO_PACKED(YV12ToRGB32, I420ToARGB, 4)
LUMOCONV2_PEER_TO_PACKED(YV12ToRGB24, I420ToRGB24, 3)
LUMOCONV2_PEER_TO_PACKED(YV12ToABGR, I420ToRGBA, 4)
LUMOCONV2_PEER_TO_PACKED(YV12ToARGB, I420ToBGRA, 4)
LUMOCONV2_PEER_TO_PACKED(YV12ToRGBA, I420ToABGR, 4)
LUMOCONV2_PEER_TO_PACKED(YV12ToRGB555, I420ToARGB1555, 2)
LUMOCONV2_PEER_TO_PACKED(YV12ToRGB565, I420ToRGB565, 2)
LUMOCONV2_PEER_TO_PLANAR(YUY2ToYV12, YUY2ToI420)
LUMOCONV2_PEER_TO_PLANAR(UYVYToYV12, UYVYToI420)
LUMOCONV2_PEER_TO_PACKED(YV12ToYUY2, I420ToYUY2, 2)
LUMOCONV2_PEER_TO_PACKED(YV12ToUYVY, I420ToUYVY, 2)
#endif

}  // namespace
}  // namespace lumoconv2::bench
