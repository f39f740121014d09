// Shared pieces of the benchmarks: frame buffers, the memcpy baseline and the
// counters every benchmark reports.
//
// Naming: "<Operation>/<who>", e.g. "CNewScale_720p_to_1080p_bpp4/lumoconv2" and
// "CNewScale_720p_to_1080p_bpp4/libyuv", so bench/run can put each operation's
// rows side by side.
#ifndef LUMOCONV2_BENCH_BENCH_UTIL_H
#define LUMOCONV2_BENCH_BENCH_UTIL_H

#include <benchmark/benchmark.h>

#include "common/cpu.h"
#include "lumoconv2/types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumoconv2::bench {

constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;
constexpr std::size_t kFramePixels = std::size_t{kFrameWidth} * kFrameHeight;
constexpr std::size_t kFrameBytes = kFramePixels * 4;  // one RGB32 frame

// Implementation mask of the "_impl_avx2" rows: every x86 level up to AVX2, so
// they show what processors without AVX-VNNI and AVX-512 run.
constexpr uint32_t kUpToAvx2 = kImplSse2 | kImplSsse3 | kImplAvx2;

// Deterministic, photo-like bytes (smooth gradients plus noise), so table
// lookups and branches see realistic data rather than a constant.
std::vector<uint8_t> SyntheticBytes(std::size_t n, uint32_t seed = 1);

// Seconds for one memcpy of `bytes` bytes, measured once per size in this run
// (best of several repetitions on warm buffers).
double MemcpySeconds(std::size_t bytes);

// Sets the standard counters after the timing loop:
//   ms_per_frame  - milliseconds per iteration (one frame)
//   Mpix_per_s    - `pixels` per iteration, in millions per second
//   x_memcpy      - time per frame divided by a memcpy of `bytes` (the frame's
//                   size, as the operation's own benchmark states it)
void ReportFrame(benchmark::State& state, std::size_t pixels, std::size_t bytes);

// ReportFrame for a look on one 1920x1080 RGB32 frame in place, plus
//   x_floor       - time per frame divided by the look's memory floor: a memcpy
//                   moving as many bytes as the look must (the frame read and
//                   written, and `masksRead` frame-sized masks read), so at a
//                   working set of the same size
void ReportLook(benchmark::State& state, int masksRead);

// An effect kernel in place on a 1920x1080 RGB32 frame with four synthetic
// fitted-mask slots, run through `prepare` first when it is given, under the
// implementation mask `impl`; reported by ReportLook.
void RunEffectKernel(benchmark::State& state, FilterKernel kernel, MaskPrepareProc prepare, int masksRead,
                     uint32_t impl);

// Rows of one look in the same run: its SSE2 variant (the level today's
// processors run) with the widest implementation the processor has, the same
// variant limited to the SSE2 implementation, the plain variant, and the
// peer's colour table on the same frame. `Name##VariantSse2` and
// `Name##VariantPlain` are the kernels, `Prepare` the mask preprocessor or
// nullptr, `Masks` how many texture masks the look reads.
#define LUMOCONV2_LOOK_BENCH(Op, Kernel, Prepare, Masks, Impl, Who)                                 \
  BENCHMARK_CAPTURE(RunEffectKernel, Op, Kernel, Prepare, Masks, Impl)->Name(#Op "/" Who)->Unit( \
      benchmark::kMillisecond)
#if LUMOCONV2_HAVE_LIBYUV
#define LUMOCONV2_LOOK_PEER(Op) \
  BENCHMARK_CAPTURE(ColorTablePeer, Op, nullptr)->Name(#Op "/libyuv_color_table")->Unit(benchmark::kMillisecond)
#else
#define LUMOCONV2_LOOK_PEER(Op) static_assert(true, "")
#endif
#define LUMOCONV2_LOOK_ROWS(Op, Name, Prepare, Masks)                                                    \
  LUMOCONV2_LOOK_BENCH(Op, Name##VariantSse2, Prepare, Masks, kImplAll, "lumoconv2_sse2");            \
  LUMOCONV2_LOOK_BENCH(Op, Name##VariantSse2, Prepare, Masks, kImplSse2, "lumoconv2_sse2_impl_sse2"); \
  LUMOCONV2_LOOK_BENCH(Op, Name##VariantPlain, Prepare, Masks, kImplAll, "lumoconv2_plain");          \
  LUMOCONV2_LOOK_PEER(Op)
// The rows of a look with an SSSE3 implementation: the same, and the SSE2
// variant limited to SSSE3 beside the SSE2 row.
#define LUMOCONV2_LOOK_ROWS_SSSE3(Op, Name, Prepare, Masks)         \
  LUMOCONV2_LOOK_ROWS(Op, Name, Prepare, Masks);                    \
  LUMOCONV2_LOOK_BENCH(Op, Name##VariantSse2, Prepare, Masks, kImplSse2 | kImplSsse3, "lumoconv2_sse2_impl_ssse3")
// For a look with an AVX-512 implementation: the SSE2 variant limited to the
// levels below it (AVX2) beside the widest row.
#define LUMOCONV2_LOOK_ROW_AVX2(Op, Name, Prepare, Masks) \
  LUMOCONV2_LOOK_BENCH(Op, Name##VariantSse2, Prepare, Masks, kUpToAvx2, "lumoconv2_sse2_impl_avx2")

#if LUMOCONV2_HAVE_LIBYUV
// The peer's per-channel table look-up (four per pixel) on a 1920x1080 RGB32
// frame: `table` has 256 entries of 4 bytes, or is null for a falling ramp.
void ColorTablePeer(benchmark::State& state, const uint8_t* table);
#endif

}  // namespace lumoconv2::bench

#endif
