// Effect engine at 1920x1080: the three warps, FT_CurveMultiply (masks fitted
// before timing) next to libyuv's ARGBColorTable, and one mask refit.
#include <vector>

#include "bench_util.h"
#include "common/cpu.h"
#include "engine/curve_multiply.h"
#include "lumoconv2/dfs_filter.h"
#include "lumoconv2/warp.h"
#include "scale/fit_rgb32.h"


namespace lumoconv2::bench {
namespace {


// The tables are built under the implementation mask, so the _impl_sse2 rows
// run the plain SSE2 gather of every entry; the _impl_avx2 rows run the AVX2
// window gather beside the widest one.
template <class Warp>
void WarpBench(benchmark::State& state, uint32_t impl) {
  std::vector<uint8_t> frame = SyntheticBytes(kFrameBytes);
  SetImplementationMask(impl);
  Warp warp;
  warp.DoFilter(frame.data(), kFrameWidth, kFrameHeight, nullptr);  // builds the table
  for (auto _ : state) {
    warp.DoFilter(frame.data(), kFrameWidth, kFrameHeight, nullptr);
    benchmark::ClobberMemory();
  }
  SetImplementationMask(kImplAll);
  ReportFrame(state, kFramePixels, kFrameBytes);
}
#define LUMOCONV2_WARP_ROWS(Warp, Op)                                                          \
  void Op(benchmark::State& state, uint32_t impl) { WarpBench<Warp>(state, impl); }        \
  BENCHMARK_CAPTURE(Op, all, kImplAll)->Name(#Op "/lumoconv2")->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(Op, sse2, kImplSse2)->Name(#Op "/lumoconv2_impl_sse2")->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(Op, avx2, kUpToAvx2)                                                   \
      ->Name(#Op "/lumoconv2_impl_avx2")                                                       \
      ->Unit(benchmark::kMillisecond)
LUMOCONV2_WARP_ROWS(CFishEyeObject, Warp_FishEye_1080p);
LUMOCONV2_WARP_ROWS(CPinchObject, Warp_Pinch_1080p);
LUMOCONV2_WARP_ROWS(CDragObject, Warp_Drag_1080p);

// The engine with the processor's own flags (the SSE2 variant on x86-64), or
// forced to the plain variant; the mask is loaded at a smaller size and
// fitted by one frame before timing. The SSE2 variant reads no mask (its curve
// stands alone), the plain one reads mask 0.
void CurveMultiplyBench(benchmark::State& state, CpuFeatureFlags flags, uint32_t impl, int masksRead) {
  std::vector<uint8_t> maskPixels = SyntheticBytes(640 * 480 * 4, 7);
  tagBITMAP mask{0, 640, 480, 640 * 4, 1, 32, maskPixels.data()};
  const std::vector<tagBITMAP*> masks{&mask};
  SetImplementationMask(impl);
  CDFSFilter engine(flags);
  if (!engine.Initial(DFS::FT_CurveMultiply, &masks, 640, 480)) {
    SetImplementationMask(kImplAll);
    state.SkipWithError("Initial failed");
    return;
  }
  std::vector<uint8_t> frame = SyntheticBytes(kFrameBytes);
  engine.DoFilter(frame.data(), kFrameWidth, kFrameHeight);
  for (auto _ : state) {
    engine.DoFilter(frame.data(), kFrameWidth, kFrameHeight);
    benchmark::ClobberMemory();
  }
  SetImplementationMask(kImplAll);
  ReportLook(state, masksRead);
}
BENCHMARK_CAPTURE(CurveMultiplyBench, sse2, DetectCpuFeatures(), kImplAll, 0)
    ->Name("CurveMultiply_1080p/lumoconv2")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CurveMultiplyBench, sse2_impl_sse2, DetectCpuFeatures(), kImplSse2, 0)
    ->Name("CurveMultiply_1080p/lumoconv2_impl_sse2")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CurveMultiplyBench, plain, 0, kImplAll, 1)
    ->Name("CurveMultiply_plain_1080p/lumoconv2")
    ->Unit(benchmark::kMillisecond);

#if LUMOCONV2_HAVE_LIBYUV
// The peer's per-channel table look-up on the same frame (four look-ups per
// pixel, alpha included; ours keeps alpha and looks up three).
const uint8_t* CurveMultiplyTable() {
  static const struct Table {
    uint8_t bytes[256 * 4];
    Table() {
      for (int v = 0; v < 256; ++v) {
        bytes[v * 4 + 0] = kCurveMultiplyBlue[v];
        bytes[v * 4 + 1] = kCurveMultiplyGreen[v];
        bytes[v * 4 + 2] = kCurveMultiplyRed[v];
        bytes[v * 4 + 3] = static_cast<uint8_t>(v);
      }
    }
  } table;
  return table.bytes;
}
BENCHMARK_CAPTURE(ColorTablePeer, curves, CurveMultiplyTable())
    ->Name("CurveMultiply_1080p/libyuv")
    ->Unit(benchmark::kMillisecond);
#endif

// One refit of one mask, 640x480 -> 1920x1080: scaler preparation and scaling
// into a slot laid out at the frame size (what a frame-size change costs per mask).
void MaskRefitBench(benchmark::State& state) {
  std::vector<uint8_t> mask = SyntheticBytes(640 * 480 * 4, 3), slot(kFrameBytes);
  CNewScale scaler;
  for (auto _ : state) {
    PrepareFitRgb32(scaler, 640, 480, kFrameWidth, kFrameHeight);
    FitRgb32(scaler, mask.data(), 640, slot.data(), kFrameWidth, kFrameHeight);
    benchmark::ClobberMemory();
  }
  ReportFrame(state, kFramePixels, kFrameBytes);
}
BENCHMARK(MaskRefitBench)->Name("MaskRefit_640x480_to_1080p/lumoconv2")->Unit(benchmark::kMillisecond);

// The engine's whole refit path: frames alternate between 1920x1080 and
// 1920x1076, so every DoFilter refits (allocation, scaling, scratch slots)
// and then runs the FT_CurveMultiply kernel once.
void EngineRefitBench(benchmark::State& state) {
  std::vector<uint8_t> maskPixels = SyntheticBytes(640 * 480 * 4, 7);
  tagBITMAP mask{0, 640, 480, 640 * 4, 1, 32, maskPixels.data()};
  const std::vector<tagBITMAP*> masks{&mask};
  CDFSFilter engine;
  if (!engine.Initial(DFS::FT_CurveMultiply, &masks, 640, 480)) {
    state.SkipWithError("Initial failed");
    return;
  }
  std::vector<uint8_t> frame = SyntheticBytes(kFrameBytes);
  int height = kFrameHeight;
  for (auto _ : state) {
    height = height == kFrameHeight ? kFrameHeight - 4 : kFrameHeight;
    engine.DoFilter(frame.data(), kFrameWidth, height);
    benchmark::ClobberMemory();
  }
  ReportFrame(state, kFramePixels, kFrameBytes);
}
BENCHMARK(EngineRefitBench)->Name("EngineRefitAndFrame_640x480_to_1080p/lumoconv2")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumoconv2::bench
