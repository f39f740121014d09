// DetectCpuFeatures: the kernel-variant flags.
//
// The variants are defined by scalar models and need no x86 instruction, so the
// flags never depend on a build option. On x86 they come from CPUID leaf 1 (a
// portable build included); every other processor reports the full set every
// x86-64 processor has, so a default CDFSFilter gives the same bytes on every
// 64-bit platform.
#include "common/cpu.h"
#include "lumoconv2/dfs_filter.h"

CpuFeatureFlags DetectCpuFeatures() {
#if LUMOCONV2_CPU_X86
  if (!lumoconv2::HasCpuId()) return 0;
  if (lumoconv2::CpuId(0).eax < 1) return 0;
  const uint32_t edx = lumoconv2::CpuId(1).edx;
  CpuFeatureFlags flags = 0;
  if (edx & (1u << 23)) flags |= CPU_MMX;
  if (edx & (1u << 25)) flags |= CPU_MMXEXT | CPU_SSE;
  if (edx & (1u << 26)) flags |= CPU_SSE2;
  return flags;
#else
  return CPU_MMX | CPU_MMXEXT | CPU_SSE | CPU_SSE2;
#endif
}
