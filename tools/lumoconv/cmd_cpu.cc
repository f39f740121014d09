// lumoconv cpu: what the library detects on this processor.
#include <cstdio>

#include "command.h"
#include "lumoconv2/dfs_filter.h"
#include "lumoconv2/introspection.h"

namespace lumoconv {

namespace {

// Sets two independent lists side by side: the variant features come from DetectCpuFeatures, while
// the implementations and families are walked by index through the library's count and lookup
// calls.
int RunCpu(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::printf(
        "usage: lumoconv [--impl=NAME] cpu\n\n"
        "Prints the processor features that choose the effects' kernel variants (which\n"
        "bytes they produce), the vector implementations (how fast; every implementation\n"
        "of a variant gives the same bytes) and the one each kernel family uses. --impl,\n"
        "given before the command, restricts the implementations for any command.\n");
    return 0;
  }
  // argc counts the command name itself, so 1 means nothing follows it.
  if (argc != 1) return Fail("cpu: takes no arguments");
  const CpuFeatureFlags flags = DetectCpuFeatures();
  std::printf("variant features: MMX %s, SSE %s, SSE2 %s\n", (flags & CPU_MMX) ? "yes" : "no",
              (flags & CPU_SSE) ? "yes" : "no", (flags & CPU_SSE2) ? "yes" : "no");
  std::printf("implementations:");
  for (int i = 0; i < lumoconv2::ImplementationCount(); ++i) {
    const lumoconv2::ImplementationStatus s = lumoconv2::ImplementationAt(i);
    // The order of the tests matters: inUse is checked first, so "available, masked off" is left
    // for an implementation that could run here but is not in use, and "no" for one that is
    // neither. The comma goes before every entry but the first.
    std::printf("%s %s %s", i ? "," : "", s.name, s.inUse ? "in use" : s.available ? "available, masked off" : "no");
  }
  std::printf("\nkernel families:\n");
  for (int i = 0; i < lumoconv2::KernelFamilyCount(); ++i) {
    const lumoconv2::FamilyImplementation f = lumoconv2::KernelFamilyAt(i);
    std::printf("  %-26s %s\n", f.family, f.implementation);
  }
  return 0;
}

}  // namespace

LUMOCONV_COMMAND(cpu, "cpu", "show the processor features and vector implementations in use", RunCpu);

}  // namespace lumoconv
