// DetectCpuFeatures: the kernel-variant flags from CPUID leaf 1.
#include "common/cpu.h"
#include "lumoconv2/dfs_filter.h"

CpuFeatureFlags DetectCpuFeatures() {
  if (!lumoconv2::HasCpuId()) return 0;  // also every non-x86 build
  if (lumoconv2::CpuId(0).eax < 1) return 0;
  const uint32_t edx = lumoconv2::CpuId(1).edx;
  CpuFeatureFlags flags = 0;
  if (edx & (1u << 23)) flags |= CPU_MMX;
  if (edx & (1u << 25)) flags |= CPU_MMXEXT | CPU_SSE;
  if (edx & (1u << 26)) flags |= CPU_SSE2;
  return flags;
}
