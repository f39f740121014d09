// Waiting for another task of the same pool that is known to be running.
//
// The awaited work is usually microseconds away, so the wait spins with the
// processor's pause hint for tens of microseconds before it yields: on a busy
// machine a yield may hand the processor to another program for a whole time
// slice.
#ifndef LUMOCONV2_COMMON_SPIN_WAIT_H
#define LUMOCONV2_COMMON_SPIN_WAIT_H

#include <thread>

#include "common/cpu.h"
#include "common/isa_namespace.h"

#if LUMOCONV2_CPU_X86
#include <immintrin.h>
#endif

namespace lumoconv2 {
LUMOCONV2_ISA_BEGIN

// The processor's spin-wait hint.
inline void CpuRelax() {
#if LUMOCONV2_CPU_X86
  _mm_pause();
#elif LUMOCONV2_ARCH_ARM64 && (defined(__GNUC__) || defined(__clang__))
  __asm__ __volatile__("yield");
#endif
}

// Returns once done() is true.
template <class Done>
inline void SpinUntil(Done&& done) {
  constexpr int kSpins = 4096;
  for (int spin = 0; !done(); ++spin) {
    if (spin < kSpins) {
      CpuRelax();
    } else {
      std::this_thread::yield();
    }
  }
}

LUMOCONV2_ISA_END
}  // namespace lumoconv2

#endif
