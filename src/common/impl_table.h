// One implementation table per kernel family.
//
// A family's table lists its scalar model and each vector implementation in
// ascending ISA order. The family chooses from it once, where it is set up
// (a constructor, Init, Initial) or, for entry points without set-up, once at
// the start of the operation, never per row or pixel. The choice takes the
// widest filled slot that the implementation mask allows, each x86 slot
// requiring the narrower ones (an AVX2 body may finish with SSE2 or SSSE3 code,
// an AVX-VNNI or AVX-512 body with AVX2 code).
//
//   const ImplTable<RunFn> kFooRun = {
//       FooRun_c,
//       LUMOCONV2_IMPL_SSE2(FooRun_sse2),
//       LUMOCONV2_IMPL_AVX2(FooRun_avx2),
//   };
//
// A family with an SSSE3 implementation lists it between the two, and then
// names every slot (five entries; the SSSE3 entry is of its own type, so it
// cannot land in another slot):
//
//   const ImplTable<RunFn> kBarRun = {
//       BarRun_c,
//       LUMOCONV2_IMPL_SSE2(BarRun_sse2),
//       LUMOCONV2_IMPL_SSSE3(BarRun_ssse3),
//       LUMOCONV2_IMPL_AVX2(BarRun_avx2),
//       LUMOCONV2_IMPL_NEON(BarRun_neon),
//   };
//
// A family with an AVX-VNNI implementation lists it after the AVX2 one, in
// either form (LUMOCONV2_IMPL_AVXVNNI, again an entry of its own type):
//
//   const ImplTable<RunFn> kBazRun = {
//       BazRun_c,
//       LUMOCONV2_IMPL_SSE2(BazRun_sse2),
//       LUMOCONV2_IMPL_AVX2(BazRun_avx2),
//       LUMOCONV2_IMPL_AVXVNNI(BazRun_avxvnni),
//       LUMOCONV2_IMPL_NEON(BazRun_neon),
//   };
//
// A family with an AVX-512 implementation lists it after the AVX2 one (or the
// AVX-VNNI one) the same way (LUMOCONV2_IMPL_AVX512); with an SSSE3 entry as
// well, every slot is named:
//
//   const ImplTable<RunFn> kQuxRun = {
//       QuxRun_c,
//       LUMOCONV2_IMPL_SSE2(QuxRun_sse2),
//       LUMOCONV2_IMPL_SSSE3(QuxRun_ssse3),
//       LUMOCONV2_IMPL_AVX2(QuxRun_avx2),
//       LUMOCONV2_IMPL_AVX512(QuxRun_avx512),
//       LUMOCONV2_IMPL_NEON(QuxRun_neon),
//   };
//
// The slot macros leave nullptr on other architectures (and in portable
// builds), so a table needs no conditional blocks, and a NEON entry is one
// more line.
#ifndef LUMOCONV2_COMMON_IMPL_TABLE_H
#define LUMOCONV2_COMMON_IMPL_TABLE_H

#include <cstddef>
#include <cstdint>

#include "common/cpu.h"

namespace lumoconv2 {

// Slots of a table, narrowest first.
enum class Isa : int { kScalar, kSse2, kSsse3, kAvx2, kAvxVnni, kAvx512, kNeon };

// An entry for a slot that older tables leave out (SSSE3, AVX-VNNI, AVX-512): its type
// names the slot, so a table with it cannot put it in a neighbouring one.
template <Isa kSlot, typename Fn>
struct SlotEntry {
  Fn fn;
};
template <typename Fn>
using Ssse3Slot = SlotEntry<Isa::kSsse3, Fn>;
template <typename Fn>
using AvxVnniSlot = SlotEntry<Isa::kAvxVnni, Fn>;
template <typename Fn>
using Avx512Slot = SlotEntry<Isa::kAvx512, Fn>;

template <typename Fn>
constexpr Ssse3Slot<Fn> Ssse3Entry(Fn fn) {
  return {fn};
}
template <typename Fn>
constexpr AvxVnniSlot<Fn> AvxVnniEntry(Fn fn) {
  return {fn};
}
template <typename Fn>
constexpr Avx512Slot<Fn> Avx512Entry(Fn fn) {
  return {fn};
}

#if LUMOCONV2_ARCH_X86
#define LUMOCONV2_IMPL_SSE2(fn) fn
#define LUMOCONV2_IMPL_SSSE3(fn) ::lumoconv2::Ssse3Entry(fn)
#define LUMOCONV2_IMPL_AVX2(fn) fn
#define LUMOCONV2_IMPL_AVXVNNI(fn) ::lumoconv2::AvxVnniEntry(fn)
#define LUMOCONV2_IMPL_AVX512(fn) ::lumoconv2::Avx512Entry(fn)
#else
#define LUMOCONV2_IMPL_SSE2(fn) nullptr
#define LUMOCONV2_IMPL_SSSE3(fn) ::lumoconv2::Ssse3Slot<std::nullptr_t>{nullptr}
#define LUMOCONV2_IMPL_AVX2(fn) nullptr
#define LUMOCONV2_IMPL_AVXVNNI(fn) ::lumoconv2::AvxVnniSlot<std::nullptr_t>{nullptr}
#define LUMOCONV2_IMPL_AVX512(fn) ::lumoconv2::Avx512Slot<std::nullptr_t>{nullptr}
#endif
#if LUMOCONV2_ARCH_ARM64
#define LUMOCONV2_IMPL_NEON(fn) fn
#else
#define LUMOCONV2_IMPL_NEON(fn) nullptr
#endif

// "scalar", "sse2", "ssse3", "avx2", "avxvnni", "avx512", "neon".
const char* IsaName(Isa isa);

template <typename Fn>
struct ImplTable {
  Fn scalar;  // the model; always filled
  Fn sse2 = nullptr;
  Fn ssse3 = nullptr;
  Fn avx2 = nullptr;
  Fn avxvnni = nullptr;
  Fn avx512 = nullptr;
  Fn neon = nullptr;

  // scalar, SSE2, AVX2, NEON
  constexpr ImplTable(Fn model, Fn sse2Fn = nullptr, Fn avx2Fn = nullptr, Fn neonFn = nullptr)
      : scalar(model), sse2(sse2Fn), avx2(avx2Fn), neon(neonFn) {}
  // scalar, SSE2, SSSE3, AVX2, NEON
  template <typename S>
  constexpr ImplTable(Fn model, Fn sse2Fn, Ssse3Slot<S> ssse3Fn, Fn avx2Fn, Fn neonFn)
      : scalar(model), sse2(sse2Fn), ssse3(ssse3Fn.fn), avx2(avx2Fn), neon(neonFn) {}
  // scalar, SSE2, AVX2, AVX-VNNI, NEON
  template <typename A>
  constexpr ImplTable(Fn model, Fn sse2Fn, Fn avx2Fn, AvxVnniSlot<A> avxvnniFn, Fn neonFn)
      : scalar(model), sse2(sse2Fn), avx2(avx2Fn), avxvnni(avxvnniFn.fn), neon(neonFn) {}
  // scalar, SSE2, SSSE3, AVX2, AVX-VNNI, NEON
  template <typename S, typename A>
  constexpr ImplTable(Fn model, Fn sse2Fn, Ssse3Slot<S> ssse3Fn, Fn avx2Fn, AvxVnniSlot<A> avxvnniFn, Fn neonFn)
      : scalar(model), sse2(sse2Fn), ssse3(ssse3Fn.fn), avx2(avx2Fn), avxvnni(avxvnniFn.fn), neon(neonFn) {}
  // scalar, SSE2, AVX2, AVX-512, NEON
  template <typename B>
  constexpr ImplTable(Fn model, Fn sse2Fn, Fn avx2Fn, Avx512Slot<B> avx512Fn, Fn neonFn)
      : scalar(model), sse2(sse2Fn), avx2(avx2Fn), avx512(avx512Fn.fn), neon(neonFn) {}
  // scalar, SSE2, SSSE3, AVX2, AVX-512, NEON
  template <typename S, typename B>
  constexpr ImplTable(Fn model, Fn sse2Fn, Ssse3Slot<S> ssse3Fn, Fn avx2Fn, Avx512Slot<B> avx512Fn, Fn neonFn)
      : scalar(model), sse2(sse2Fn), ssse3(ssse3Fn.fn), avx2(avx2Fn), avx512(avx512Fn.fn), neon(neonFn) {}
  // scalar, SSE2, AVX2, AVX-VNNI, AVX-512, NEON
  template <typename A, typename B>
  constexpr ImplTable(Fn model, Fn sse2Fn, Fn avx2Fn, AvxVnniSlot<A> avxvnniFn, Avx512Slot<B> avx512Fn, Fn neonFn)
      : scalar(model), sse2(sse2Fn), avx2(avx2Fn), avxvnni(avxvnniFn.fn), avx512(avx512Fn.fn), neon(neonFn) {}
  // every slot
  template <typename S, typename A, typename B>
  constexpr ImplTable(Fn model, Fn sse2Fn, Ssse3Slot<S> ssse3Fn, Fn avx2Fn, AvxVnniSlot<A> avxvnniFn,
                      Avx512Slot<B> avx512Fn, Fn neonFn)
      : scalar(model), sse2(sse2Fn), ssse3(ssse3Fn.fn), avx2(avx2Fn), avxvnni(avxvnniFn.fn), avx512(avx512Fn.fn),
        neon(neonFn) {}
};

template <typename Fn>
constexpr Isa ChooseIsa(const ImplTable<Fn>& table, uint32_t active) {
  const bool sse2 = (active & kImplSse2) != 0;
  const bool ssse3 = sse2 && (active & kImplSsse3);
  Isa isa = Isa::kScalar;
  if (sse2 && table.sse2) isa = Isa::kSse2;
  if (ssse3 && table.ssse3) isa = Isa::kSsse3;
  const bool avx2 = ssse3 && (active & kImplAvx2);
  if (avx2 && table.avx2) isa = Isa::kAvx2;
  if (avx2 && (active & kImplAvxVnni) && table.avxvnni) isa = Isa::kAvxVnni;
  if (avx2 && (active & kImplAvx512) && table.avx512) isa = Isa::kAvx512;
  if ((active & kImplNeon) && table.neon) isa = Isa::kNeon;
  return isa;
}

template <typename Fn>
constexpr Fn Implementation(const ImplTable<Fn>& table, Isa isa) {
  switch (isa) {
    case Isa::kSse2: return table.sse2;
    case Isa::kSsse3: return table.ssse3;
    case Isa::kAvx2: return table.avx2;
    case Isa::kAvxVnni: return table.avxvnni;
    case Isa::kAvx512: return table.avx512;
    case Isa::kNeon: return table.neon;
    default: return table.scalar;
  }
}

// The implementation to run under `active` (the current mask by default).
template <typename Fn>
Fn Choose(const ImplTable<Fn>& table, uint32_t active = ActiveImplementations()) {
  return Implementation(table, ChooseIsa(table, active));
}

// For kernels that convert whole vector steps only and leave the rest to the
// next narrower one: the chosen implementation, then each narrower filled
// slot down to the scalar model, widest first.
template <typename Fn>
struct ImplChain {
  Fn fn[6];
  int count;
};

template <typename Fn>
ImplChain<Fn> ChooseChain(const ImplTable<Fn>& table, uint32_t active = ActiveImplementations()) {
  ImplChain<Fn> chain{};
  const Isa top = ChooseIsa(table, active);
  if (top == Isa::kNeon) chain.fn[chain.count++] = table.neon;
  const bool x86 = top == Isa::kSse2 || top == Isa::kSsse3 || top == Isa::kAvx2 || top == Isa::kAvxVnni ||
                   top == Isa::kAvx512;
  // Below AVX-512 the AVX-VNNI slot only where the mask allows it (AVX-512
  // does not imply it).
  const bool vnni = (active & kImplAvxVnni) != 0;
  if (top == Isa::kAvx512) chain.fn[chain.count++] = table.avx512;
  if ((top == Isa::kAvxVnni || (top == Isa::kAvx512 && vnni)) && table.avxvnni)
    chain.fn[chain.count++] = table.avxvnni;
  if ((top == Isa::kAvx512 || top == Isa::kAvxVnni || top == Isa::kAvx2) && table.avx2)
    chain.fn[chain.count++] = table.avx2;
  if (x86 && top != Isa::kSse2 && table.ssse3) chain.fn[chain.count++] = table.ssse3;
  if (x86 && table.sse2) chain.fn[chain.count++] = table.sse2;
  chain.fn[chain.count++] = table.scalar;
  return chain;
}

}  // namespace lumoconv2

#endif
