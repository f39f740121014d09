// Processor identification and the implementation mask.
//
// Two separate questions are answered here. CpuId() gives raw CPUID registers,
// from which the filter engine derives its CpuFeatureFlags (the *variant* of a
// kernel: which bytes it produces). ActiveImplementations() says which vector
// *implementations* may run (how fast a variant is computed; all
// implementations of a variant give identical bytes). Tests narrow the latter
// with SetImplementationMask to compare every implementation with its scalar
// model.
#ifndef LUMOCONV2_COMMON_CPU_H
#define LUMOCONV2_COMMON_CPU_H

#include <cstdint>

namespace lumoconv2 {

// LUMOCONV2_CPU_X86: the target processor is x86 (CPUID exists), whatever the
// build options.
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#define LUMOCONV2_CPU_X86 1
#else
#define LUMOCONV2_CPU_X86 0
#endif

// LUMOCONV2_ARCH_X86: x86 vector implementations are compiled in.
// LUMOCONV2_PORTABLE builds the portable paths only, as on a processor without
// x86 SIMD (CI runs the whole suite that way to show they give the same bytes).
#if LUMOCONV2_CPU_X86 && !defined(LUMOCONV2_PORTABLE)
#define LUMOCONV2_ARCH_X86 1
#else
#define LUMOCONV2_ARCH_X86 0
#endif
#if (defined(__aarch64__) || defined(_M_ARM64)) && !defined(LUMOCONV2_PORTABLE)
#define LUMOCONV2_ARCH_ARM64 1
#else
#define LUMOCONV2_ARCH_ARM64 0
#endif

struct CpuIdRegs {
  uint32_t eax, ebx, ecx, edx;
};

// True when the CPUID instruction exists (always on x86-64; never off x86),
// in portable builds too.
bool HasCpuId();
// CPUID leaf/subleaf; all zero when CPUID is unavailable.
CpuIdRegs CpuId(uint32_t leaf, uint32_t subleaf = 0);

enum ImplementationBits : uint32_t {
  kImplSse2 = 1u << 0,
  kImplAvx2 = 1u << 1,  // AVX2 with OS support for the YMM state
  kImplNeon = 1u << 2,  // Advanced SIMD on aarch64
  kImplSsse3 = 1u << 3,  // SSSE3 (byte shuffles, multiply-adds of bytes)
  kImplAvxVnni = 1u << 4,  // AVX-VNNI (VEX dot products of bytes and of 16-bit pairs)
  kImplAvx512 = 1u << 5,  // AVX-512 F, DQ, BW, VL, VBMI and VNNI with OS support for the opmask and ZMM state
  kImplAll = 0xffffffffu,
};

// What this processor can run, detected once.
uint32_t DetectImplementations();
// DetectImplementations() & the mask; kernels choose from their ImplTable under it.
uint32_t ActiveImplementations();
// Restricts the implementations in use (tests and benchmarks only); kImplAll restores.
void SetImplementationMask(uint32_t mask);

}  // namespace lumoconv2

#endif
