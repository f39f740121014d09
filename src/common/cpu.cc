#include "common/cpu.h"

#include <atomic>

#if LUMOCONV2_CPU_X86
#if defined(_MSC_VER)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

namespace lumoconv2 {

bool HasCpuId() {
#if LUMOCONV2_CPU_X86 && (defined(__x86_64__) || defined(_M_X64))
  return true;
#elif LUMOCONV2_CPU_X86 && defined(__GNUC__)
  // 32-bit x86: CPUID exists when the ID bit (21) of EFLAGS can be toggled.
  return __get_cpuid_max(0, nullptr) != 0;
#elif LUMOCONV2_CPU_X86
  return true;
#else
  return false;
#endif
}

CpuIdRegs CpuId(uint32_t leaf, uint32_t subleaf) {
  CpuIdRegs r{0, 0, 0, 0};
#if LUMOCONV2_CPU_X86
  if (!HasCpuId()) return r;
#if defined(_MSC_VER)
  int regs[4];
  __cpuidex(regs, static_cast<int>(leaf), static_cast<int>(subleaf));
  r = {static_cast<uint32_t>(regs[0]), static_cast<uint32_t>(regs[1]),
       static_cast<uint32_t>(regs[2]), static_cast<uint32_t>(regs[3])};
#else
  __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
#endif
#else
  (void)leaf;
  (void)subleaf;
#endif
  return r;
}

namespace {

uint32_t Detect() {
  uint32_t bits = 0;
#if LUMOCONV2_ARCH_X86
  const uint32_t maxLeaf = CpuId(0).eax;
  if (maxLeaf < 1) return 0;
  const CpuIdRegs l1 = CpuId(1);
  if (l1.edx & (1u << 26)) bits |= kImplSse2;
  if (l1.ecx & (1u << 9)) bits |= kImplSsse3;
  const bool osxsave = (l1.ecx & (1u << 27)) != 0;
  const bool avx = (l1.ecx & (1u << 28)) != 0;
  if (maxLeaf >= 7 && osxsave && avx) {
    uint32_t xcr0 = 0;
#if defined(_MSC_VER)
    xcr0 = static_cast<uint32_t>(_xgetbv(0));
#else
    uint32_t hi = 0;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(hi) : "c"(0));
#endif
    const bool ymmState = (xcr0 & 0x6) == 0x6;
    if (ymmState && (CpuId(7, 0).ebx & (1u << 5))) {
      bits |= kImplAvx2;
      // Leaf 7 subleaf 1 EAX bit 4; its subleaf count is leaf 7 subleaf 0 EAX.
      if (CpuId(7, 0).eax >= 1 && (CpuId(7, 1).eax & (1u << 4))) bits |= kImplAvxVnni;
      // Leaf 7 subleaf 0: EBX F (16), DQ (17), BW (30), VL (31); ECX VBMI (1),
      // VNNI (11). XCR0 bits 5-7: the opmask registers and both halves of the
      // ZMM state, besides the SSE and AVX state.
      const CpuIdRegs l7 = CpuId(7, 0);
      const uint32_t ebx = (1u << 16) | (1u << 17) | (1u << 30) | (1u << 31);
      const uint32_t ecx = (1u << 1) | (1u << 11);
      const bool zmmState = (xcr0 & 0xe6) == 0xe6;
      if (zmmState && (l7.ebx & ebx) == ebx && (l7.ecx & ecx) == ecx) bits |= kImplAvx512;
    }
  }
#endif
#if LUMOCONV2_ARCH_ARM64
  bits |= kImplNeon;  // Advanced SIMD is part of every AArch64 processor
#endif
  return bits;
}

std::atomic<uint32_t> g_mask{kImplAll};

}  // namespace

uint32_t DetectImplementations() {
  static const uint32_t detected = Detect();  // thread-safe one-time initialisation
  return detected;
}

uint32_t ActiveImplementations() {
  return DetectImplementations() & g_mask.load(std::memory_order_relaxed);
}

void SetImplementationMask(uint32_t mask) { g_mask.store(mask, std::memory_order_relaxed); }

}  // namespace lumoconv2
