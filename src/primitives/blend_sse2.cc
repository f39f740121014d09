// SSE2 implementations of the fixed-point blend runs: 16 bytes (4 pixels) per
// step in 16-bit lanes; the remaining bytes go through the scalar model.
#include "common/cpu.h"
#include "primitives/blend_impl.h"

#if LUMOCONV2_ARCH_X86
#include <emmintrin.h>

#include "primitives/blend_sse2_inl.h"

namespace lumoconv2::blend {
namespace {

// Runs the blends on 16 bytes at a time: bytes are widened to 16-bit lanes, combined half by half,
// and packed back over the frame. Operation and full flag are template arguments, so the entry
// functions at the end decide once per run, not once per vector. Those functions pass the bytes or
// pixels short of a whole vector to the scalar models, which must therefore agree with the vector
// formulas byte for byte. Loads and stores are unaligned, so the buffers need no particular
// alignment.
template <MaskOp kOp, bool kFull>
void MaskLoop(int k, uint8_t* frame, const uint8_t* mask, std::size_t vectors) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i kv = _mm_set1_epi16(static_cast<short>(k));
  const __m128i k255 = _mm_set1_epi16(static_cast<short>(255 - k));
  for (std::size_t i = 0; i < vectors; ++i) {
    __m128i* fp = reinterpret_cast<__m128i*>(frame + i * 16);
    const __m128i f = _mm_loadu_si128(fp);
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i * 16));
    const __m128i lo = MaskHalf(kOp, kFull, _mm_unpacklo_epi8(f, zero), _mm_unpacklo_epi8(m, zero), kv, k255);
    const __m128i hi = MaskHalf(kOp, kFull, _mm_unpackhi_epi8(f, zero), _mm_unpackhi_epi8(m, zero), kv, k255);
    // Packing saturates each signed lane to 0..255, so a lane outside that range is clamped, not
    // wrapped.
    _mm_storeu_si128(fp, _mm_packus_epi16(lo, hi));
  }
}

// As MaskLoop, but with one constant operand, and byte 3 of each pixel has to survive.
template <ColourOp kOp, bool kFull>
void ColourLoop(int k, uint32_t colour, uint8_t* frame, std::size_t vectors) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i kv = _mm_set1_epi16(static_cast<short>(k));
  const __m128i k255 = _mm_set1_epi16(static_cast<short>(255 - k));
  // Holds the colour for two pixels as 16-bit lanes. Each half of a frame vector is exactly two
  // pixels, so the same value serves both. The top byte of colour is cleared first.
  const __m128i c = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour & 0xffffffu)), zero);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
  for (std::size_t i = 0; i < vectors; ++i) {
    __m128i* fp = reinterpret_cast<__m128i*>(frame + i * 16);
    const __m128i f = _mm_loadu_si128(fp);
    const __m128i lo = ColourHalf(kOp, kFull, _mm_unpacklo_epi8(f, zero), c, kv, k255);
    const __m128i hi = ColourHalf(kOp, kFull, _mm_unpackhi_epi8(f, zero), c, kv, k255);
    const __m128i r = _mm_packus_epi16(lo, hi);
    // Takes bytes 0..2 from the result and byte 3 from the frame as loaded, whatever the blend
    // computed in the alpha lanes.
    _mm_storeu_si128(fp, _mm_or_si128(_mm_andnot_si128(alpha, r), _mm_and_si128(alpha, f)));
  }
}

}  // namespace

void MaskOpRun_sse2(MaskOp op, bool full, int k, uint8_t* frame, const uint8_t* mask, std::size_t bytes) {
  // Rounds down, so at most 15 bytes are left over: 40 bytes make 2 vectors and leave 8 for the
  // scalar model.
  const std::size_t vectors = bytes / 16;
  switch (op) {
    case MaskOp::kScreen:
      full ? MaskLoop<MaskOp::kScreen, true>(k, frame, mask, vectors)
           : MaskLoop<MaskOp::kScreen, false>(k, frame, mask, vectors);
      break;
    case MaskOp::kOverlay:
      full ? MaskLoop<MaskOp::kOverlay, true>(k, frame, mask, vectors)
           : MaskLoop<MaskOp::kOverlay, false>(k, frame, mask, vectors);
      break;
    case MaskOp::kDarken:
      // The formula has no mixed form, so one instantiation serves whatever full says.
      MaskLoop<MaskOp::kDarken, true>(k, frame, mask, vectors);
      break;
  }
  const std::size_t done = vectors * 16;
  MaskOpRun_c(op, full, k, frame + done, mask + done, bytes - done);
}

void ColourOpRun_sse2(ColourOp op, bool full, int k, uint32_t colour, uint8_t* frame, std::size_t pixels) {
  const std::size_t vectors = pixels / 4;
  switch (op) {
    case ColourOp::kLighten:
      full ? ColourLoop<ColourOp::kLighten, true>(k, colour, frame, vectors)
           : ColourLoop<ColourOp::kLighten, false>(k, colour, frame, vectors);
      break;
    case ColourOp::kExclusionA:
      full ? ColourLoop<ColourOp::kExclusionA, true>(k, colour, frame, vectors)
           : ColourLoop<ColourOp::kExclusionA, false>(k, colour, frame, vectors);
      break;
    case ColourOp::kExclusionB:
      full ? ColourLoop<ColourOp::kExclusionB, true>(k, colour, frame, vectors)
           : ColourLoop<ColourOp::kExclusionB, false>(k, colour, frame, vectors);
      break;
  }
  // The offset is in bytes but the count in pixels: 7 pixels make 1 vector, so the scalar model
  // starts at byte 16 with 3 pixels left.
  ColourOpRun_c(op, full, k, colour, frame + vectors * 16, pixels - vectors * 4);
}

}  // namespace lumoconv2::blend

#endif
