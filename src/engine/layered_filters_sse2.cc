// SSE2, SSSE3 and AVX2 lanes of the fused kernels of types 12 to 15
// (layered_filters_groups.h).
#include "common/cpu.h"
#include "engine/layered_filters_impl.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include "engine/layered_filters_groups.h"
#include "primitives/blend_impl.h"

namespace lumoconv2 {
namespace {

// Gives the fused group kernels their x86 building blocks and exports one entry point per kernel
// and instruction set. The kernels are templates that take a lanes type and call its static
// functions, so no state is held and nothing is dispatched at run time. The lanes types build on
// each other by name hiding: the base one has a linear step of 0, the template over it adds the
// arithmetic curve runs with their step, and the AVX2 one also replaces the darken. Each entry
// point only picks the lanes and returns the kernel's result.
struct Sse2Lanes {
  static constexpr std::size_t kLinearStep = 0;

  // Mask and frame bytes interleaved.
  static void PairIndexes(const uint8_t* px, const uint8_t* mk, uint16_t index[16]) {
    // The inputs may lie at any address, but the aligned stores below need index on a 16-byte
    // boundary.
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mk));
    // With the mask byte first, each little-endian word is x * 256 + m, the index order of the
    // pair tables: x = 2, m = 5 gives 517. The low unpack yields words 0 to 7, the high one 8 to
    // 15.
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_unpacklo_epi8(m, f));
    _mm_store_si128(reinterpret_cast<__m128i*>(index + 8), _mm_unpackhi_epi8(m, f));
  }

  static void SegmentBlocks(const uint8_t* px, uint32_t offset[4]) {
    const __m128i zero = _mm_setzero_si128();
    // Arguments run from the highest lane down, so bytes 0 to 3 of a pixel get 1, 2, 1, 0 and byte
    // 3 never affects the sum.
    const __m128i weights = _mm_set_epi16(0, 1, 2, 1, 0, 1, 2, 1);
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    // per pixel: lanes (B + 2G, R) -> B + 2G + R in the even 32-bit lanes
    auto blocks = [&](__m128i pair) {
      // The odd lanes still hold R alone after this; the shuffle below drops them.
      const __m128i sum = _mm_add_epi32(pair, _mm_srli_epi64(pair, 32));
      // Two shifts, not one, so that the low four bits are cleared: bytes 100, 150, 200 sum to
      // 600, 600 >> 4 = 37, and the offset is 37 * 256 = 9472. The largest sum, 1020, gives block
      // 63.
      return _mm_castsi128_ps(_mm_slli_epi32(_mm_srli_epi32(sum, 4), 8));
    };
    const __m128 low = blocks(_mm_madd_epi16(_mm_unpacklo_epi8(f, zero), weights));
    const __m128 high = blocks(_mm_madd_epi16(_mm_unpackhi_epi8(f, zero), weights));
    // Takes lanes 0 and 2 of low, then of high, which restores pixel order. The float casts only
    // relabel the bits, and offset must be 16-byte aligned.
    _mm_store_si128(reinterpret_cast<__m128i*>(offset),
                    _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))));
  }

  static void ScreenFull(uint8_t* frame, const uint8_t* mask, std::size_t bytes) {
    blend::MaskOpRun_sse2(blend::MaskOp::kScreen, true, 256, frame, mask, bytes);
  }
  static void DarkenFixed(uint8_t* frame, const uint8_t* mask, std::size_t bytes) {
    blend::MaskOpRun_sse2(blend::MaskOp::kDarken, true, 0, frame, mask, bytes);
  }
};

// Lanes with the segment curves of types 12 and 13 by arithmetic: whole steps
// of kStep pixels through the runs of one instruction set.
using LinearCurveScreenFn = void (*)(const LinearCurves&, bool, uint8_t*, const uint8_t*, std::size_t);
using LinearSegmentsFn = void (*)(const LinearCurves&, uint8_t*, std::size_t);
// kStep has to equal the pixels per register of both runs, since callers learn the step only from
// here.
template <std::size_t kStep, LinearCurveScreenFn kCurveScreen, LinearSegmentsFn kSegments>
struct LinearLanes : Sse2Lanes {
  static constexpr std::size_t kLinearStep = kStep;
  static void LinearCurveScreen(const LinearCurves& curves, bool plain, uint8_t* frame, const uint8_t* mask,
                                std::size_t pixels) {
    // The run loads and stores whole registers, so pixels must be a multiple of kStep: 6 pixels at
    // a step of 4 would also touch pixels 6 and 7.
    kCurveScreen(curves, plain, frame, mask, pixels);
  }
  static void LinearSegments(const LinearCurves& curves, uint8_t* frame, std::size_t pixels) {
    kSegments(curves, frame, pixels);
  }
};

using Sse2LinearLanes = LinearLanes<4, LinearCurveScreen_sse2, LinearSegments_sse2>;
using Ssse3Lanes = LinearLanes<4, LinearCurveScreen_ssse3, LinearSegments_ssse3>;

struct Avx2Lanes : LinearLanes<8, LinearCurveScreen_avx2, LinearSegments_avx2> {
  // Whole groups of 8 in AVX2, the rest in SSE2.
  static void DarkenFixed(uint8_t* frame, const uint8_t* mask, std::size_t bytes) {
    // Division binds before the mask, so this is a pixel count rounded down to a multiple of 8:
    // 108 bytes are 27 pixels, of which 24 go wide and 12 bytes remain.
    const std::size_t wide = bytes / 4 & ~std::size_t{7};
    if (wide) DarkenFixed_avx2(frame, mask, wide);
    // The qualifier is needed, as the bare name would call this function again.
    Sse2Lanes::DarkenFixed(frame + wide * 4, mask + wide * 4, bytes - wide * 4);
  }
};

}  // namespace

std::size_t CurveScreenGroups_sse2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                   std::size_t pixels) {
  return layered::CurveScreenWhole<Sse2LinearLanes>(plain, frame, mask1, mask2, pixels);
}
std::size_t CurveScreenGroups_ssse3(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                    std::size_t pixels) {
  return layered::CurveScreenWhole<Ssse3Lanes>(plain, frame, mask1, mask2, pixels);
}
std::size_t CurveScreenGroups_avx2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                   std::size_t pixels) {
  return layered::CurveScreenWhole<Avx2Lanes>(plain, frame, mask1, mask2, pixels);
}
std::size_t TintSoftLightGroups_sse2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                     std::size_t pixels) {
  return layered::TintSoftLightWhole<Sse2LinearLanes>(plain, frame, mask1, mask2, pixels);
}
std::size_t TintSoftLightGroups_ssse3(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                      std::size_t pixels) {
  return layered::TintSoftLightWhole<Ssse3Lanes>(plain, frame, mask1, mask2, pixels);
}
std::size_t TintSoftLightGroups_avx2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                     std::size_t pixels) {
  return layered::TintSoftLightWhole<Avx2Lanes>(plain, frame, mask1, mask2, pixels);
}
std::size_t TintSoftDarkenGroups_sse2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                      std::size_t pixels) {
  // Type 14 uses the base lanes here, with a linear step of 0.
  return layered::TintSoftDarkenWhole<Sse2Lanes>(plain, frame, mask1, mask2, pixels);
}
std::size_t TintSoftDarkenGroups_avx2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                      std::size_t pixels) {
  // These lanes differ from the SSE2 entry's in the wide darken.
  return layered::TintSoftDarkenWhole<Avx2Lanes>(plain, frame, mask1, mask2, pixels);
}
std::size_t SoftOverlayScreenGroups_sse2(bool plain, uint8_t* frame, const uint8_t* mask1, const uint8_t* mask2,
                                         std::size_t pixels) {
  return layered::SoftOverlayScreenWhole<Sse2Lanes>(plain, frame, mask1, mask2, pixels);
}

}  // namespace lumoconv2

#endif
