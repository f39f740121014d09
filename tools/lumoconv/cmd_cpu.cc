// lumoconv cpu: what the library detects on this processor.
#include <cstdio>

#include "command.h"
#include "common/cpu.h"
#include "lumoconv2/dfs_filter.h"

namespace lumoconv {

namespace {

int RunCpu(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::printf(
        "usage: lumoconv [--impl=scalar|sse2|all] cpu\n\n"
        "Prints the processor features that choose the effects' kernel variants (which\n"
        "bytes they produce) and the vector implementations in use (how fast; every\n"
        "implementation of a variant gives the same bytes). --impl, given before the\n"
        "command, restricts the implementations for any command.\n");
    return 0;
  }
  if (argc != 1) return Fail("cpu: takes no arguments");
  const CpuFeatureFlags flags = DetectCpuFeatures();
  std::printf("variant features: MMX %s, SSE %s, SSE2 %s\n", (flags & CPU_MMX) ? "yes" : "no",
              (flags & CPU_SSE) ? "yes" : "no", (flags & CPU_SSE2) ? "yes" : "no");
  const uint32_t have = lumoconv2::DetectImplementations(), active = lumoconv2::ActiveImplementations();
  auto state = [&](uint32_t bit) { return (active & bit) ? "in use" : (have & bit) ? "available, masked off" : "no"; };
  std::printf("vector implementations: SSE2 %s, AVX2 %s (the scalar model otherwise)\n", state(lumoconv2::kImplSse2),
              state(lumoconv2::kImplAvx2));
  return 0;
}

}  // namespace

LUMOCONV_COMMAND(cpu, "cpu", "show the processor features and vector implementations in use", RunCpu);

}  // namespace lumoconv
