// LC2ConvertFrame at 1920x1080, single-threaded, next to libyuv's nearest
// operation on the same bytes (libyuv names formats by register order: our
// BGRA is its ARGB, our RGBA its ABGR, our BGR24 its RGB24). x_memcpy is
// relative to a memcpy of the RGB side's bytes (the larger frame; for YUV to
// YUV the source's bytes).
#include <cstdint>
#include <vector>

#include "bench_util.h"
#include "common/cpu.h"
#include "lumoconv2/frame_convert.h"

#if LUMOCONV2_HAVE_LIBYUV
#include <libyuv.h>
#endif

namespace lumoconv2::bench {
namespace {

// Times LC2ConvertFrame for pairs of pixel formats and, where libyuv is built in, its counterpart
// on buffers of the same layout. Each row near the bottom is a macro call that defines one
// function per variant and registers it under a name starting with the same op. Those functions
// end in Run or RunPeer, which allocate both frames, loop over the conversion alone and report
// through ReportFrame. The implementation mask belongs to no object, so Run sets it before its
// loop and puts kImplAll back afterwards.
constexpr int kW = kFrameWidth, kH = kFrameHeight;
constexpr LC2Colour k601{LC2_MATRIX_BT601, LC2_RANGE_LIMITED}, k709{LC2_MATRIX_BT709, LC2_RANGE_LIMITED};

// A 1080p frame of one format with tight planes of synthetic bytes.
struct Planes {
  // Allocates each plane and points frame at it. Since frame.data holds addresses inside this
  // object's own vectors, a copied Planes would still refer to the original's buffers, so pass it
  // by reference as the functions below do.
  explicit Planes(LC2PixelFormat f) {
    frame.format = f;
    frame.width = kW;
    frame.height = kH;
    // Halving is exact because both dimensions are even: chroma of a 4:2:0 frame is 960 x 540.
    const int cw = kW / 2, ch = kH / 2;
    // The row length in bytes doubles as the stride, so rows have no padding. A plane with zero
    // rows is absent.
    struct Shape {
      int bytes, rows;
    } shapes[3] = {{4 * kW, kH}, {0, 0}, {0, 0}};
    switch (f) {
      // The chained assignment gives both chroma planes one shape. The total is 1920 * 1080 + 2 *
      // 960 * 540 = 3110400 bytes, 1.5 per pixel.
      case LC2_FMT_I420: shapes[0] = {kW, kH}, shapes[1] = shapes[2] = {cw, ch}; break;
      // One chroma plane with interleaved samples: 2 * 960 = 1920 bytes per row over 540 rows, the
      // same total as I420.
      case LC2_FMT_NV12: shapes[0] = {kW, kH}, shapes[1] = {2 * cw, ch}; break;
      // Chroma is halved across but not down, so each chroma plane has 960 bytes in all 1080 rows.
      case LC2_FMT_I422: shapes[0] = {kW, kH}, shapes[1] = shapes[2] = {cw, kH}; break;
      case LC2_FMT_I444: shapes[0] = shapes[1] = shapes[2] = {kW, kH}; break;
      case LC2_FMT_YUY2: shapes[0] = {2 * kW, kH}; break;
      case LC2_FMT_BGR24: shapes[0] = {3 * kW, kH}; break;
      case LC2_FMT_RGB565LE: shapes[0] = {2 * kW, kH}; break;
      case LC2_FMT_GRAY8: shapes[0] = {kW, kH}; break;
      // Formats without a case, BGRA and RGBA among them, keep the initial single plane of four
      // bytes per pixel, 7680 per row. A new format with another layout needs its own case.
      default: break;
    }
    // Stops at the first plane without rows, so planes must be filled from index 0 without gaps.
    for (int i = 0; i < 3 && shapes[i].rows; ++i) {
      // The second argument differs per plane but not between two Planes of one format, so ours
      // and the peer start from the same input. The cast makes the product std::size_t.
      data[i] = SyntheticBytes(std::size_t(shapes[i].bytes) * shapes[i].rows, uint32_t(i + 1));
      frame.data[i] = data[i].data();
      frame.stride[i] = shapes[i].bytes;
      bytes += data[i].size();
    }
  }
  // The libyuv calls pair these pointers with strides written out by hand, which must agree with
  // the shapes chosen in the constructor.
  uint8_t* p(int i) { return data[i].data(); }
  // The empty braces zero the pointers and strides of planes that the format does not have.
  LC2Frame frame{};
  std::vector<uint8_t> data[3];
  std::size_t bytes = 0;
};

// Rests on the order of the enumeration: each value from LC2_FMT_BGR24 up counts as RGB, so the
// place given to a new format decides which side ReferenceBytes picks.
bool IsRgb(LC2PixelFormat f) { return f >= LC2_FMT_BGR24; }

// Bytes x_memcpy is measured against.
std::size_t ReferenceBytes(const Planes& src, const Planes& dst) {
  // An RGB destination wins even when the source is RGB too: BGRA to BGR24 counts 1920 * 1080 * 3
  // = 6220800 bytes. Otherwise the source's total is used, as in I420 to NV12 with 3110400.
  return IsRgb(dst.frame.format) ? dst.bytes : src.bytes;
}

// Runs our converter under the given mask. The colour pointers go straight to LC2ConvertFrame; the
// rows below pass nullptr for an RGB side.
void Run(benchmark::State& state, LC2PixelFormat from, const LC2Colour* sc, LC2PixelFormat to,
         const LC2Colour* dc, uint32_t implementations) {
  Planes src(from), dst(to);
  SetImplementationMask(implementations);
  for (auto _ : state) {
    LC2ConvertFrame(&src.frame, sc, &dst.frame, dc);
    // Makes the compiler treat the written pixels as observed, so it cannot drop or defer the
    // stores of an iteration.
    benchmark::ClobberMemory();
  }
  // Without this, benchmarks that run later in the same process would inherit the narrowed mask.
  SetImplementationMask(kImplAll);
  ReportFrame(state, std::size_t(kW) * kH, ReferenceBytes(src, dst));
}

#if LUMOCONV2_HAVE_LIBYUV
// Mirrors Run's buffers, loop and report so that the two results compare directly. Taking the
// callable as a template parameter lets the compiler inline the lambda instead of adding an
// indirect call.
template <class Fn>
void RunPeer(benchmark::State& state, LC2PixelFormat from, LC2PixelFormat to, Fn&& fn) {
  Planes src(from), dst(to);
  for (auto _ : state) {
    fn(src, dst);
    benchmark::ClobberMemory();
  }
  ReportFrame(state, std::size_t(kW) * kH, ReferenceBytes(src, dst));
}
// The call argument is pasted into a lambda body and must name the source a and the destination b.
// Its commas are harmless because they sit inside the call's own parentheses. For op X this
// defines X_peer and registers "X/libyuv".
#define LUMOCONV2_FRAME_PEER(op, from, to, call)                                                   \
  void op##_peer(benchmark::State& s) {                                                          \
    RunPeer(s, from, to, [](Planes& a, Planes& b) { call; });                                    \
  }                                                                                              \
  BENCHMARK(op##_peer)->Name(#op "/libyuv")->Unit(benchmark::kMillisecond);
#else
// Expands to nothing, so the combined macros need no condition of their own and the libyuv names
// in the peer call never reach the compiler.
#define LUMOCONV2_FRAME_PEER(op, from, to, call)
#endif

// Ours with every implementation, and our scalar model alone.
#define LUMOCONV2_FRAME_ALL(op, from, sc, to, dc)                               \
  void op##_ours(benchmark::State& s) { Run(s, from, sc, to, dc, kImplAll); } \
  BENCHMARK(op##_ours)->Name(#op "/lumoconv2")->Unit(benchmark::kMillisecond);
// Mask 0 leaves every implementation bit clear.
#define LUMOCONV2_FRAME_SCALAR(op, from, sc, to, dc)                          \
  void op##_scalar(benchmark::State& s) { Run(s, from, sc, to, dc, 0); }    \
  BENCHMARK(op##_scalar)->Name(#op "/lumoconv2_scalar")->Unit(benchmark::kMillisecond);
#define LUMOCONV2_FRAME_OURS(op, from, sc, to, dc) \
  LUMOCONV2_FRAME_ALL(op, from, sc, to, dc)        \
  LUMOCONV2_FRAME_SCALAR(op, from, sc, to, dc)
// With the peer's nearest operation right after ours, so both run under the
// same conditions.
#define LUMOCONV2_FRAME_BENCH(op, from, sc, to, dc, peerCall) \
  LUMOCONV2_FRAME_ALL(op, from, sc, to, dc)                   \
  LUMOCONV2_FRAME_PEER(op, from, to, peerCall)                \
  LUMOCONV2_FRAME_SCALAR(op, from, sc, to, dc)

// Also ours limited to AVX-VNNI and to AVX2, beside the widest (AVX-512 where
// the processor has it).
constexpr uint32_t kUpToAvxVnni = kUpToAvx2 | kImplAvxVnni;
// The name argument becomes both the function's suffix and the end of the row's name, so it must
// differ from ours, peer and scalar or the definitions collide. The mask is a ceiling: the row is
// registered whatever the processor offers.
#define LUMOCONV2_FRAME_IMPL(op, from, sc, to, dc, mask, name)                    \
  void op##_##name(benchmark::State& s) { Run(s, from, sc, to, dc, mask); } \
  BENCHMARK(op##_##name)->Name(#op "/lumoconv2_impl_" #name)->Unit(benchmark::kMillisecond);
// The order here is the order of registration: widest, AVX-VNNI, AVX2, peer, scalar. That is five
// rows per op with libyuv and four without.
#define LUMOCONV2_FRAME_BENCH_AVX2(op, from, sc, to, dc, peerCall)         \
  LUMOCONV2_FRAME_ALL(op, from, sc, to, dc)                                \
  LUMOCONV2_FRAME_IMPL(op, from, sc, to, dc, kUpToAvxVnni, avxvnni)        \
  LUMOCONV2_FRAME_IMPL(op, from, sc, to, dc, kUpToAvx2, avx2)              \
  LUMOCONV2_FRAME_PEER(op, from, to, peerCall)                     \
  LUMOCONV2_FRAME_SCALAR(op, from, sc, to, dc)

// Chroma stride for the peer calls, 960. It repeats the constructor's local value of the same
// name, and the two must stay equal.
constexpr int cw = kW / 2;
// Read each row as op, source format and colour, destination format and colour, then the
// equivalent peer call. Here the peer reads 7680-byte rows and writes luma at stride 1920 and both
// chroma planes at 960; in the NV12 rows the chroma stride is kW, since 960 pairs take 1920 bytes.
LUMOCONV2_FRAME_BENCH_AVX2(LC2_BGRA_to_I420_601, LC2_FMT_BGRA, nullptr, LC2_FMT_I420, &k601,
                      libyuv::ARGBToI420(a.p(0), 4 * kW, b.p(0), kW, b.p(1), cw, b.p(2), cw, kW, kH))
LUMOCONV2_FRAME_BENCH_AVX2(LC2_RGBA_to_I420_601, LC2_FMT_RGBA, nullptr, LC2_FMT_I420, &k601,
                      libyuv::ABGRToI420(a.p(0), 4 * kW, b.p(0), kW, b.p(1), cw, b.p(2), cw, kW, kH))
LUMOCONV2_FRAME_BENCH_AVX2(LC2_BGRA_to_NV12_601, LC2_FMT_BGRA, nullptr, LC2_FMT_NV12, &k601,
                      libyuv::ARGBToNV12(a.p(0), 4 * kW, b.p(0), kW, b.p(1), kW, kW, kH))
LUMOCONV2_FRAME_BENCH_AVX2(LC2_BGR24_to_I420_601, LC2_FMT_BGR24, nullptr, LC2_FMT_I420, &k601,
                      libyuv::RGB24ToI420(a.p(0), 3 * kW, b.p(0), kW, b.p(1), cw, b.p(2), cw, kW, kH))
LUMOCONV2_FRAME_BENCH_AVX2(LC2_RGB565_to_I420_601, LC2_FMT_RGB565LE, nullptr, LC2_FMT_I420, &k601,
                      libyuv::RGB565ToI420(a.p(0), 2 * kW, b.p(0), kW, b.p(1), cw, b.p(2), cw, kW, kH))
LUMOCONV2_FRAME_BENCH(LC2_BGRA_to_GRAY8_601, LC2_FMT_BGRA, nullptr, LC2_FMT_GRAY8, &k601,
                      libyuv::ARGBToJ400(a.p(0), 4 * kW, b.p(0), kW, kW, kH))
LUMOCONV2_FRAME_BENCH(LC2_GRAY8_to_BGRA, LC2_FMT_GRAY8, nullptr, LC2_FMT_BGRA, nullptr,
                      libyuv::J400ToARGB(a.p(0), kW, b.p(0), 4 * kW, kW, kH))
LUMOCONV2_FRAME_BENCH(LC2_BGRA_to_I422_601, LC2_FMT_BGRA, nullptr, LC2_FMT_I422, &k601,
                      libyuv::ARGBToI422(a.p(0), 4 * kW, b.p(0), kW, b.p(1), cw, b.p(2), cw, kW, kH))
LUMOCONV2_FRAME_BENCH(LC2_BGRA_to_I444_601, LC2_FMT_BGRA, nullptr, LC2_FMT_I444, &k601,
                      libyuv::ARGBToI444(a.p(0), 4 * kW, b.p(0), kW, b.p(1), kW, b.p(2), kW, kW, kH))
LUMOCONV2_FRAME_BENCH_AVX2(LC2_I420_709_to_BGRA, LC2_FMT_I420, &k709, LC2_FMT_BGRA, nullptr,
                      libyuv::I420ToARGBMatrix(a.p(0), kW, a.p(1), cw, a.p(2), cw, b.p(0), 4 * kW,
                                               &libyuv::kYuvH709Constants, kW, kH))
LUMOCONV2_FRAME_BENCH(LC2_I420_601_to_RGBA, LC2_FMT_I420, &k601, LC2_FMT_RGBA, nullptr,
                      libyuv::I420ToABGR(a.p(0), kW, a.p(1), cw, a.p(2), cw, b.p(0), 4 * kW, kW, kH))
LUMOCONV2_FRAME_BENCH_AVX2(LC2_NV12_601_to_BGRA, LC2_FMT_NV12, &k601, LC2_FMT_BGRA, nullptr,
                      libyuv::NV12ToARGB(a.p(0), kW, a.p(1), kW, b.p(0), 4 * kW, kW, kH))
LUMOCONV2_FRAME_BENCH(LC2_I422_601_to_BGRA, LC2_FMT_I422, &k601, LC2_FMT_BGRA, nullptr,
                      libyuv::I422ToARGB(a.p(0), kW, a.p(1), cw, a.p(2), cw, b.p(0), 4 * kW, kW, kH))
LUMOCONV2_FRAME_BENCH_AVX2(LC2_I444_601_to_BGRA, LC2_FMT_I444, &k601, LC2_FMT_BGRA, nullptr,
                      libyuv::I444ToARGB(a.p(0), kW, a.p(1), kW, a.p(2), kW, b.p(0), 4 * kW, kW, kH))
LUMOCONV2_FRAME_BENCH_AVX2(LC2_I420_601_to_BGR24, LC2_FMT_I420, &k601, LC2_FMT_BGR24, nullptr,
                      libyuv::I420ToRGB24(a.p(0), kW, a.p(1), cw, a.p(2), cw, b.p(0), 3 * kW, kW, kH))
LUMOCONV2_FRAME_BENCH_AVX2(LC2_I420_601_to_RGB565, LC2_FMT_I420, &k601, LC2_FMT_RGB565LE, nullptr,
                      libyuv::I420ToRGB565(a.p(0), kW, a.p(1), cw, a.p(2), cw, b.p(0), 2 * kW, kW, kH))
LUMOCONV2_FRAME_BENCH_AVX2(LC2_YUY2_601_to_BGRA, LC2_FMT_YUY2, &k601, LC2_FMT_BGRA, nullptr,
                      libyuv::YUY2ToARGB(a.p(0), 2 * kW, b.p(0), 4 * kW, kW, kH))
LUMOCONV2_FRAME_BENCH(LC2_I420_to_NV12, LC2_FMT_I420, &k601, LC2_FMT_NV12, &k601,
                      libyuv::I420ToNV12(a.p(0), kW, a.p(1), cw, a.p(2), cw, b.p(0), kW, b.p(1), kW, kW, kH))
LUMOCONV2_FRAME_BENCH(LC2_NV12_to_I420, LC2_FMT_NV12, &k601, LC2_FMT_I420, &k601,
                      libyuv::NV12ToI420(a.p(0), kW, a.p(1), kW, b.p(0), kW, b.p(1), cw, b.p(2), cw, kW, kH))
LUMOCONV2_FRAME_BENCH(LC2_I422_to_I420, LC2_FMT_I422, &k601, LC2_FMT_I420, &k601,
                      libyuv::I422ToI420(a.p(0), kW, a.p(1), cw, a.p(2), cw, b.p(0), kW, b.p(1), cw, b.p(2), cw, kW,
                                         kH))
LUMOCONV2_FRAME_BENCH(LC2_I420_to_I444, LC2_FMT_I420, &k601, LC2_FMT_I444, &k601,
                      libyuv::I420ToI444(a.p(0), kW, a.p(1), cw, a.p(2), cw, b.p(0), kW, b.p(1), kW, b.p(2), kW, kW, kH))
LUMOCONV2_FRAME_BENCH_AVX2(LC2_I444_to_I420, LC2_FMT_I444, &k601, LC2_FMT_I420, &k601,
                      libyuv::I444ToI420(a.p(0), kW, a.p(1), kW, a.p(2), kW, b.p(0), kW, b.p(1), cw, b.p(2), cw, kW, kH))
LUMOCONV2_FRAME_BENCH_AVX2(LC2_YUY2_to_I420, LC2_FMT_YUY2, &k601, LC2_FMT_I420, &k601,
                      libyuv::YUY2ToI420(a.p(0), 2 * kW, b.p(0), kW, b.p(1), cw, b.p(2), cw, kW, kH))
LUMOCONV2_FRAME_BENCH_AVX2(LC2_I420_to_YUY2, LC2_FMT_I420, &k601, LC2_FMT_YUY2, &k601,
                      libyuv::I420ToYUY2(a.p(0), kW, a.p(1), cw, a.p(2), cw, b.p(0), 2 * kW, kW, kH))
LUMOCONV2_FRAME_BENCH_AVX2(LC2_YUY2_to_I422, LC2_FMT_YUY2, &k601, LC2_FMT_I422, &k601,
                      libyuv::YUY2ToI422(a.p(0), 2 * kW, b.p(0), kW, b.p(1), cw, b.p(2), cw, kW, kH))
LUMOCONV2_FRAME_OURS(LC2_I420_601_to_I420_709, LC2_FMT_I420, &k601, LC2_FMT_I420, &k709)
LUMOCONV2_FRAME_BENCH(LC2_BGRA_to_RGBA, LC2_FMT_BGRA, nullptr, LC2_FMT_RGBA, nullptr,
                      libyuv::ARGBToABGR(a.p(0), 4 * kW, b.p(0), 4 * kW, kW, kH))
LUMOCONV2_FRAME_BENCH(LC2_BGRA_to_BGR24, LC2_FMT_BGRA, nullptr, LC2_FMT_BGR24, nullptr,
                      libyuv::ARGBToRGB24(a.p(0), 4 * kW, b.p(0), 3 * kW, kW, kH))
LUMOCONV2_FRAME_BENCH(LC2_BGR24_to_BGRA, LC2_FMT_BGR24, nullptr, LC2_FMT_BGRA, nullptr,
                      libyuv::RGB24ToARGB(a.p(0), 3 * kW, b.p(0), 4 * kW, kW, kH))

}  // namespace
}  // namespace lumoconv2::bench
