// Advanced SIMD implementations of the curve-graded looks' SIMD variants: 4
// pixels per group, arithmetic in 16-bit lanes (bodies in curve_looks_simd.h).
#include "common/cpu.h"

#if LUMOCONV2_ARCH_ARM64
#include <arm_neon.h>

#include "engine/curve_looks.h"
#include "engine/curve_looks_simd.h"
#include "engine/table_lookup_neon.h"
#include "primitives/pixel_ops.h"

namespace lumoconv2 {

namespace {

struct Neon {
  using Reg = int16x8_t;
  static constexpr std::size_t kPixels = 4;
  // 16 pixels as byte planes, each colour plane through its byte map by table
  // look-ups (the word tables need a gather); alpha kept, opaque or mapped.
  static constexpr bool kMapsWords = true;
  static constexpr std::size_t kMapPixels = 16;
  static void MapGroup(uint8_t* dst, const uint8_t* src, const ChannelWords& words, curve_simd::AlphaPass alpha,
                       const uint8_t* alphaMap) {
    uint8x16x4_t px = vld4q_u8(src);
    px.val[kBlue] = Lookup256(ByteTable256(words.bytes[0]), px.val[kBlue]);
    px.val[kGreen] = Lookup256(ByteTable256(words.bytes[1]), px.val[kGreen]);
    px.val[kRed] = Lookup256(ByteTable256(words.bytes[2]), px.val[kRed]);
    if (alpha == curve_simd::AlphaPass::kOpaque) px.val[kAlpha] = vdupq_n_u8(255);
    if (alpha == curve_simd::AlphaPass::kMap) px.val[kAlpha] = Lookup256(ByteTable256(alphaMap), px.val[kAlpha]);
    vst4q_u8(dst, px);
  }
  struct Pair {
    Reg lo, hi;
  };
  static Reg S16(uint16x8_t a) { return vreinterpretq_s16_u16(a); }
  static uint16x8_t U16(Reg a) { return vreinterpretq_u16_s16(a); }
  static Pair Load(const uint8_t* p) {
    const uint8x16_t v = vld1q_u8(p);
    return {S16(vmovl_u8(vget_low_u8(v))), S16(vmovl_high_u8(v))};
  }
  static constexpr bool kSoftOverlayBytes = false;  // the 16-bit lane steps serve
  // Mask bytes as factors of Scale: the bytes themselves.
  static Pair LoadFactors(const uint8_t* p) { return Load(p); }
  // The factors of 255 - byte.
  static Pair LoadNotFactors(const uint8_t* p) {
    const uint8x16_t v = vmvnq_u8(vld1q_u8(p));
    return {S16(vmovl_u8(vget_low_u8(v))), S16(vmovl_high_u8(v))};
  }
  // (a * byte) >> 8 for the byte of a factor.
  static Reg Scale(Reg a, Reg factor) { return Shr8(Mul(a, factor)); }
  static void Store(uint8_t* p, Reg lo, Reg hi) { vst1q_u8(p, vcombine_u8(vqmovun_s16(lo), vqmovun_s16(hi))); }
  // out[j] = a[j] | b[j] << 8: the bytes interleaved, read as little-endian words.
  static void PairBytes(const uint8_t* a, const uint8_t* b, uint16_t* out) {
    const uint8x16x2_t z = {{vld1q_u8(a), vld1q_u8(b)}};
    vst2q_u8(reinterpret_cast<uint8_t*>(out), z);
  }
  static Reg Set1(int x) { return vdupq_n_s16(static_cast<int16_t>(x)); }
  static Reg Add(Reg a, Reg b) { return vaddq_s16(a, b); }
  static Reg Sub(Reg a, Reg b) { return vsubq_s16(a, b); }
  static Reg Xor(Reg a, Reg b) { return veorq_s16(a, b); }
  static Reg And(Reg a, Reg b) { return vandq_s16(a, b); }
  static Reg Or(Reg a, Reg b) { return vorrq_s16(a, b); }
  static Reg Mul(Reg a, Reg b) { return vmulq_s16(a, b); }
  static Reg Shr7(Reg a) { return S16(vshrq_n_u16(U16(a), 7)); }
  template <int kWa, int kWb>
  static Reg Mix7(Reg a, Reg b) {
    return Shr7(vmlaq_s16(vmulq_s16(a, Set1(kWa)), b, Set1(kWb)));
  }
  static Reg Shr8(Reg a) { return S16(vshrq_n_u16(U16(a), 8)); }
  static Reg CmpGt(Reg a, Reg b) { return S16(vcgtq_s16(a, b)); }
  static Reg Min(Reg a, Reg b) { return vminq_s16(a, b); }
  // (29 B + 150 G + 76 R) >> 8 of each of the two pixels, in its four lanes.
  // The weighted sum is at most 255 * 255, so it fits the unsigned lanes.
  static Reg Grey(Reg px) {
    const int16_t w[8] = {29, 150, 76, 0, 29, 150, 76, 0};
    const uint16x8_t t = U16(vmulq_s16(px, vld1q_s16(w)));
    const uint16x8_t pairs = vpaddq_u16(t, t);
    const uint16x8_t sums = vshrq_n_u16(vpaddq_u16(pairs, pairs), 8);  // grey 0, grey 1, repeated
    const uint8_t spread[16] = {0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3};
    return S16(vreinterpretq_u16_u8(vqtbl1q_u8(vreinterpretq_u8_u16(sums), vld1q_u8(spread))));
  }
};

}  // namespace

void CurveOverlayRun_neon(uint8_t* f, std::size_t n, uint8_t* const* m) { curve_simd::CurveOverlayRun<Neon>(f, n, m); }
void TintScreenRun_neon(uint8_t* f, std::size_t n, uint8_t* const* m) { curve_simd::TintScreenRun<Neon>(f, n, m); }
void FadeScreenRun_neon(uint8_t* f, std::size_t n, uint8_t* const* m) { curve_simd::FadeScreenRun<Neon>(f, n, m); }
void ScreenCurveRun_neon(uint8_t* f, std::size_t n, uint8_t* const* m) { curve_simd::ScreenCurveRun<Neon>(f, n, m); }
void CurveDarkenRun_neon(uint8_t* f, std::size_t n, uint8_t* const* m) { curve_simd::CurveDarkenRun<Neon>(f, n, m); }
void BurnScreenRun_neon(uint8_t* f, std::size_t n, uint8_t* const* m) { curve_simd::BurnScreenRun<Neon>(f, n, m); }

}  // namespace lumoconv2

#endif
