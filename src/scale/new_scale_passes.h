// The interpolation passes of CNewScale, apart from the object so that the
// scalar model and the vector implementations share one description.
#ifndef LUMOCONV2_SCALE_NEW_SCALE_PASSES_H
#define LUMOCONV2_SCALE_NEW_SCALE_PASSES_H

#include <cstddef>
#include <cstdint>

#include "common/cpu.h"
#include "common/impl_table.h"
#include "common/isa_namespace.h"

namespace lumoconv2 {

struct ScalePassGeometry {
  uint8_t* work;  // working copy: rows of srcWidth * B bytes, row k = source row k - 1
  uint8_t* temp;  // transposed intermediate: rows of dstHeight * B bytes, row k = column k - 1
  const uint16_t* vertWeight;  // 4 entries per destination row, [0] and [1] used
  const uint32_t* vertIndex;
  const uint16_t* horzWeight;
  const uint32_t* horzIndex;
  unsigned srcWidth, srcHeight;  // rounded to multiples of 4, at least 4
  unsigned dstWidth, dstHeight;  // rounded to multiples of 4
  // With a source, the passes load the working copy from it (rows srcStride
  // bytes apart) as they go; without one they run on the copy already loaded.
  const uint8_t* src = nullptr;
  std::size_t srcStride = 0;
  // With a source and resultCopy set, the working copy is not loaded; the
  // result is also written here (packed, as dst).
  uint8_t* resultCopy = nullptr;
};

LUMOCONV2_ISA_BEGIN
// Padded row (column) that tap k reads: a tap past the last padded one (possible
// when the unrounded size exceeds the rounded one by 3) reads the last one instead.
inline uint32_t PaddedTap(uint64_t k, unsigned rounded) {
  return k > uint64_t{rounded} + 2 ? rounded + 2 : static_cast<uint32_t>(k);
}

// (p * a + q * b) >> 6, clamped to 0..255. Weights satisfy a + b <= 64, so the
// 16-bit sum never wraps and the clamp never bites.
inline uint8_t BlendTaps(uint8_t p, uint8_t q, uint16_t a, uint16_t b) {
  const uint16_t v = static_cast<uint16_t>(static_cast<uint16_t>(p * a) + static_cast<uint16_t>(q * b)) >> 6;
  return static_cast<uint8_t>(v > 255 ? 255 : v);
}
LUMOCONV2_ISA_END

// The kernel both passes are made of: `lines` output lines k (destination rows
// in the vertical pass, destination columns in the horizontal one; a multiple of
// 4, at most kMaxScaleLines), each blending input lines p[k] and q[k] with
// weights a[k], b[k], over `run` positions (a multiple of 4). The results of
// position t are stored side by side, line k at out + t * outStride + k * B.
constexpr unsigned kMaxScaleLines = 32;
using ScaleLinesFn = void (*)(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a,
                              const uint16_t* b, unsigned lines, unsigned run, uint8_t* out, std::size_t outStride);

template <int B>
void ScaleLines_c(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                  unsigned lines, unsigned run, uint8_t* out, std::size_t outStride);

#if LUMOCONV2_ARCH_X86
void ScaleLines1_sse2(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                      unsigned lines, unsigned run, uint8_t* out, std::size_t outStride);
void ScaleLines1_avx2(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                      unsigned lines, unsigned run, uint8_t* out, std::size_t outStride);
void ScaleLines3_sse2(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                      unsigned lines, unsigned run, uint8_t* out, std::size_t outStride);
void ScaleLines3_avx2(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                      unsigned lines, unsigned run, uint8_t* out, std::size_t outStride);
void ScaleLines4_sse2(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                      unsigned lines, unsigned run, uint8_t* out, std::size_t outStride);
void ScaleLines4_avx2(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                      unsigned lines, unsigned run, uint8_t* out, std::size_t outStride);
void ScaleLines4_avx512(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                        unsigned lines, unsigned run, uint8_t* out, std::size_t outStride);
#endif
#if LUMOCONV2_ARCH_ARM64
void ScaleLines1_neon(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                      unsigned lines, unsigned run, uint8_t* out, std::size_t outStride);
void ScaleLines3_neon(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                      unsigned lines, unsigned run, uint8_t* out, std::size_t outStride);
void ScaleLines4_neon(const uint8_t* const* p, const uint8_t* const* q, const uint16_t* a, const uint16_t* b,
                      unsigned lines, unsigned run, uint8_t* out, std::size_t outStride);
#endif

// The line kernels at 1, 3 and 4 bytes per pixel.
extern const ImplTable<ScaleLinesFn> kScaleLines1Impls, kScaleLines3Impls, kScaleLines4Impls;

// Copies line 1 over line 0 and line `rounded` over lines rounded + 1, + 2.
void PadScaleLines(uint8_t* base, std::size_t lineBytes, unsigned rounded);

// Pads the working copy (loading it first when g.src is set), runs the vertical
// pass into the intermediate, pads it and runs the horizontal pass into dst
// (packed dstHeight rows of dstWidth * B). The image is worked in bands of
// destination rows so that the intermediate of a band stays in cache; every
// byte written to dst is the one the whole-image passes give. Chooses the
// implementation from the tables above.
void RunScalePasses(const ScalePassGeometry& g, int bytesPerPixel, uint8_t* dst);

// The passes as plain scalar code: the reference for every implementation.
void RunScalePasses_c(const ScalePassGeometry& g, int bytesPerPixel, uint8_t* dst);

// 2 x 2 averages of an 80-byte-wide source into `rows` rows of 40 bytes.
void HalveDirect80x60(const uint8_t* src, uint8_t* dst, unsigned rows);

}  // namespace lumoconv2

#endif
