// The strength kernels' lane arithmetic, shared by the SSE2 and AVX2 files
// (each includes it once with its own Ops; everything here has internal
// linkage, so the copies compiled for different instruction sets never mix).
//
// Ops: V (a vector of 16-bit lanes, or bytes where noted), Set16, Zero, Add16,
// Sub16, Subs16u, Abs16, Min16, Mullo16, Mulhi16u, Srli16<n>, Srai16<n>, and on
// bytes AbsDiff8, Adds8u, Avg8u, Unpacklo8, Unpackhi8, Packus16 and
// PairSums16(a, b, lo, hi) (a + b in 16-bit lanes, ordered as the unpacks with
// zero order them). Unpacks and packs may work within 128-bit halves: every use
// below unpacks and packs back in pairs.
#ifndef LUMOCONV2_DENOISE_STRENGTH_LANES_H
#define LUMOCONV2_DENOISE_STRENGTH_LANES_H

#include <cstddef>
#include <type_traits>

#include "denoise/strength_kernels.h"

namespace lumoconv2 {
namespace {

// fn(halfX, halfY) with both as compile-time constants (std::bool_constant).
template <class Fn>
inline auto WithHalfFlags(bool halfX, bool halfY, const Fn& fn) {
  using T = std::true_type;
  using F = std::false_type;
  if (halfX) return halfY ? fn(T{}, T{}) : fn(T{}, F{});
  return halfY ? fn(F{}, T{}) : fn(F{}, F{});
}

// The rows of a block moved by half a pixel as HalfPelPixel moves it:
// fn(r, moved) for steps r = 0 .. kSteps-1, step r loading from ref + r *
// stride with load(p) (byte lanes; with kHalfX averaged with load(p + step)).
// With kHalfY each loaded row serves as the bottom of one step and the top of
// the next.
template <class Ops, bool kHalfX, bool kHalfY, int kSteps, class Load, class Fn>
inline void ForMovedRows(const uint8_t* ref, std::ptrdiff_t stride, std::ptrdiff_t step, const Load& load,
                         const Fn& fn) {
  auto row = [&](const uint8_t* p) { return kHalfX ? Ops::Avg8u(load(p), load(p + step)) : load(p); };
  auto top = row(ref);
  for (int r = 0; r < kSteps; ++r) {
    const uint8_t* next = ref + static_cast<std::ptrdiff_t>(r + 1) * stride;
    auto moved = top;
    if (kHalfY) {
      const auto bottom = row(next);
      moved = Ops::Avg8u(top, bottom);
      top = bottom;
    } else if (r + 1 < kSteps) {
      top = row(next);
    }
    fn(r, moved);
  }
}

// Ramp and blend constants, broadcast once per call (the stores of a call
// could alias its weight arguments, so nothing is re-read inside the loops).
template <class Ops>
struct RampLanes {
  typename Ops::V t1, slope, full;
  explicit RampLanes(const Ramp& r) : t1(Ops::Set16(r.t1)), slope(Ops::Set16(r.slope)), full(Ops::Set16(r.full)) {}
};

template <class Ops>
inline typename Ops::V RampWeightLanes(typename Ops::V a, const RampLanes<Ops>& r) {
  const auto over = Ops::Subs16u(r.t1, a);  // both within 0 .. 255
  return Ops::Min16(Ops::template Srli16<4>(Ops::Mullo16(over, r.slope)), r.full);
}

template <class Ops>
struct BlendLanes {
  using V = typename Ops::V;
  RampLanes<Ops> older, newer;
  V olderAlone64, olderDrop, newerAlone64, newerDrop;
  BlendLanes(const BlendWeights& w, int go, int gn)
      : older(GatedRamp(w.older, go)),
        newer(GatedRamp(w.newer, gn)),
        olderAlone64(Ops::Set16(static_cast<int16_t>(w.olderAlone * 64))),
        olderDrop(Ops::Set16(static_cast<int16_t>(w.olderAlone - w.olderBoth))),
        newerAlone64(Ops::Set16(static_cast<int16_t>(w.newerAlone * 64))),
        newerDrop(Ops::Set16(static_cast<int16_t>(w.newerAlone - w.newerBoth))) {}
};

// StrengthBlendPixel on every lane, 16-bit in and out (lane order kept).
template <class Ops>
inline typename Ops::V BlendLanesOf(typename Ops::V c, typename Ops::V p, typename Ops::V n, const BlendLanes<Ops>& k) {
  const auto dp = Ops::Sub16(p, c), dn = Ops::Sub16(n, c);
  const auto rp = RampWeightLanes(Ops::Abs16(dp), k.older);
  const auto rn = RampWeightLanes(Ops::Abs16(dn), k.newer);
  const auto tp = Ops::template Srli16<6>(Ops::Sub16(k.olderAlone64, Ops::Mullo16(k.olderDrop, rn)));
  const auto tn = Ops::template Srli16<6>(Ops::Sub16(k.newerAlone64, Ops::Mullo16(k.newerDrop, rp)));
  const auto fp = Ops::template Srli16<6>(Ops::Mullo16(rp, tp));
  const auto fn = Ops::template Srli16<6>(Ops::Mullo16(rn, tn));
  // fp + fn <= 128 (BlendWeights), so dp * fp + dn * fn + 64 fits 16 bits.
  const auto sum = Ops::Add16(Ops::Mullo16(dp, fp), Ops::Mullo16(dn, fn));
  return Ops::Add16(c, Ops::template Srai16<7>(Ops::Add16(sum, Ops::Set16(64))));
}

// StrengthSpacePixel on every byte: c the pixels, n their eight neighbours.
template <class Ops>
inline typename Ops::V SpaceLanesOf(typename Ops::V c, const typename Ops::V* n, const RampLanes<Ops>& gate) {
  const auto zero = Ops::Zero();
  auto d = zero;
  auto slo = Ops::Unpacklo8(c, zero), shi = Ops::Unpackhi8(c, zero);
  const auto clo = slo, chi = shi;
  for (int i = 0; i < 8; ++i) d = Ops::Adds8u(d, Ops::AbsDiff8(c, n[i]));
  for (int i = 0; i < 8; i += 2) {
    typename Ops::V lo, hi;
    Ops::PairSums16(n[i], n[i + 1], &lo, &hi);
    slo = Ops::Add16(slo, lo);
    shi = Ops::Add16(shi, hi);
  }
  const auto four = Ops::Set16(4), eight = Ops::Set16(8), mul = Ops::Set16(kMean9Mul);
  const auto mlo = Ops::Mulhi16u(Ops::Add16(slo, four), mul);
  const auto mhi = Ops::Mulhi16u(Ops::Add16(shi, four), mul);
  const auto glo = RampWeightLanes(Ops::Unpacklo8(d, zero), gate);
  const auto ghi = RampWeightLanes(Ops::Unpackhi8(d, zero), gate);
  const auto olo = Ops::Add16(clo, Ops::template Srai16<4>(Ops::Add16(Ops::Mullo16(Ops::Sub16(mlo, clo), glo), eight)));
  const auto ohi = Ops::Add16(chi, Ops::template Srai16<4>(Ops::Add16(Ops::Mullo16(Ops::Sub16(mhi, chi), ghi), eight)));
  return Ops::Packus16(olo, ohi);
}

}  // namespace
}  // namespace lumoconv2

#endif
