// Filter types 12 to 15 on a 1920x1080 RGB32 frame, per processor level, with
// libyuv's ARGBColorTable on the same frame beside each SSE2 row.
#include <cstring>
#include <string>
#include <vector>

#include "bench_util.h"
#include "common/cpu.h"
#include "engine/layered_filters_impl.h"
#include "lumoconv2/dfs_filter.h"


namespace lumoconv2::bench {
namespace {


// Times CDFSFilter on four filter types at several processor levels, then again at the SSE2 level
// with the implementation mask narrowed. A static initializer crosses kCases with kLevels and
// registers the rows before main starts. Each run builds its own masks, bitmap records and engine,
// in that order, because each stage points into the one before. DoFilter changes the frame in
// place, so the frame is restored between iterations with the timer paused.
struct LayeredCase {
  DFS::FilterType type;
  const char* name;
  int masks;
  const ImplTable<LayeredGroupsFn>* impls;  // its fused kernels: an SSSE3 (AVX2) row where they have one (an AVX-512 one)
};

struct Level {
  const char* name;
  CpuFeatureFlags flags;
};

// One engine per processor level and implementation mask, masks at the frame
// size (no refit in the loop).
void RunLayered(benchmark::State& state, LayeredCase c, CpuFeatureFlags flags, uint32_t impl) {
  const std::size_t bytes = kFramePixels * 4;
  const std::vector<uint8_t> source = SyntheticBytes(bytes, 3);
  std::vector<uint8_t> frame = source;
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<tagBITMAP> records;
  std::vector<tagBITMAP*> pointers;
  // Seeds 5 and 7 keep the masks different from each other and from the frame, which uses 3.
  for (int i = 0; i < c.masks; ++i) pixels.push_back(SyntheticBytes(bytes, 5 + 2 * i));
  for (int i = 0; i < c.masks; ++i)
    records.push_back(tagBITMAP{0, kFrameWidth, kFrameHeight, kFrameWidth * 4, 1, 32, pixels[i].data()});
  // Addresses are taken only once records is complete, since a push_back that reallocates would
  // leave earlier pointers dangling.
  for (auto& r : records) pointers.push_back(&r);
  // Set before the engine exists, so construction, Initial and DoFilter all run under the same
  // mask.
  SetImplementationMask(impl);
  CDFSFilter engine(flags);
  if (!engine.Initial(c.type, &pointers, kFrameWidth, kFrameHeight)) {
    // The early return skips the reset after the loop, so the mask is restored here as well.
    SetImplementationMask(kImplAll);
    state.SkipWithError("Initial refused the type");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    // Without the copy, each iteration would filter the previous one's output and the input would
    // drift.
    std::memcpy(frame.data(), source.data(), bytes);
    state.ResumeTiming();
    engine.DoFilter(frame.data(), kFrameWidth, kFrameHeight);
    benchmark::ClobberMemory();
  }
  SetImplementationMask(kImplAll);
  ReportLook(state, c.masks);
}


const LayeredCase kCases[] = {
    {DFS::FT_CurveScreen, "FT_CurveScreen", 1, &kCurveScreenGroupsImpls},
    {DFS::FT_TintSoftLight, "FT_TintSoftLight", 1, &kTintSoftLightGroupsImpls},
    {DFS::FT_TintSoftDarken, "FT_TintSoftDarken", 2, &kTintSoftDarkenGroupsImpls},
    {DFS::FT_SoftOverlayScreen, "FT_SoftOverlayScreen", 1, &kSoftOverlayScreenGroupsImpls},
};
const Level kLevels[] = {{"plain", 0}, {"mmx", CPU_MMX}, {"sse2", CPU_MMX | CPU_MMXEXT | CPU_SSE | CPU_SSE2}};

// The value is unused; initialising it runs the registration. kCases and kLevels must stay above
// it in this file so that they are initialised first.
const bool kRegistered = [] {
  for (const LayeredCase& c : kCases)
    for (const Level& level : kLevels) {
      // For example "FT_CurveScreen_sse2_1080p"; the part after the slash then tells the variants
      // of one op apart.
      const std::string op = std::string(c.name) + "_" + level.name + "_1080p";
      benchmark::RegisterBenchmark((op + "/lumoconv2").c_str(), RunLayered, c, level.flags, kImplAll)
          ->Unit(benchmark::kMillisecond);
      if (level.flags & CPU_SSE2)
        benchmark::RegisterBenchmark((op + "/lumoconv2_impl_sse2").c_str(), RunLayered, c, level.flags, kImplSse2)
            ->Unit(benchmark::kMillisecond);
      if ((level.flags & CPU_SSE2) && c.impls->ssse3)
        benchmark::RegisterBenchmark((op + "/lumoconv2_impl_ssse3").c_str(), RunLayered, c, level.flags,
                                     kImplSse2 | kImplSsse3)
            ->Unit(benchmark::kMillisecond);
      // Only kernels with an AVX-512 version get this row, which shows what the widest one gains
      // over AVX2.
      if ((level.flags & CPU_SSE2) && c.impls->avx512)
        benchmark::RegisterBenchmark((op + "/lumoconv2_impl_avx2").c_str(), RunLayered, c, level.flags,
                                     kUpToAvx2)
            ->Unit(benchmark::kMillisecond);
#if LUMOCONV2_HAVE_LIBYUV
      // The lambda supplies the second argument, as a registered function receives only the state.
      if (level.flags & CPU_SSE2)
        benchmark::RegisterBenchmark((op + "/libyuv").c_str(), [](benchmark::State& st) { ColorTablePeer(st, nullptr); })->Unit(benchmark::kMillisecond);
#endif
    }
  return true;
}();

}  // namespace
}  // namespace lumoconv2::bench
