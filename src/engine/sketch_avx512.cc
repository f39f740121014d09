// AVX-512 passes of the sketch looks, 64 pixels per step on byte planes: every
// 256-entry curve by two-table byte permutes, the dodge's reciprocal too, so
// no pair table is read. The 16-bit steps work on the in-lane byte unpacks of
// the planes, which the packs of their results undo. The last count % 64
// pixels go to the AVX2 passes. Run row by row, each pass prefetches the next
// row's textures (finish) or frame pixels (negative) into L2.
#include "common/cpu.h"
#include "engine/sketch.h"

#if LUMOCONV2_ARCH_X86
#include <immintrin.h>

#include <cstdint>

#include "engine/sketch_prefetch.h"
#include "engine/table_lookup_avx512.h"

namespace lumoconv2 {

namespace {

// The dodge's reciprocal by the blurred byte b: ReciprocalTable()[255 - b],
// low and high bytes.
struct DodgeReciprocalBytes {
  uint8_t low[256]{}, high[256]{};
  constexpr DodgeReciprocalBytes() {
    for (int b = 0; b < 256; ++b) {
      low[b] = static_cast<uint8_t>(kReciprocalTableData.r[255 - b] & 255);
      high[b] = static_cast<uint8_t>(kReciprocalTableData.r[255 - b] >> 8);
    }
  }
};
constexpr DodgeReciprocalBytes kDodgeReciprocal{};

inline __m512i LoadPixels(const uint8_t* p) { return _mm512_loadu_si512(p); }

inline void LoadPixels(const uint8_t* p, __m512i px[4]) {
  for (int q = 0; q < 4; ++q) px[q] = LoadPixels(p + 64 * q);
}

// Words of the low and high in-lane unpacks of byte planes.
struct Halves {
  __m512i lo, hi;
};
inline Halves Widen(__m512i bytes) {
  const __m512i zero = _mm512_setzero_si512();
  return {_mm512_unpacklo_epi8(bytes, zero), _mm512_unpackhi_epi8(bytes, zero)};
}
// Bytes in the high half of each word: (x << 8), for products' high halves.
inline Halves WidenHigh(__m512i bytes) {
  const __m512i zero = _mm512_setzero_si512();
  return {_mm512_unpacklo_epi8(zero, bytes), _mm512_unpackhi_epi8(zero, bytes)};
}
inline __m512i Narrow(Halves w) { return _mm512_packus_epi16(w.lo, w.hi); }

// (29 B + 150 G + 76 R) >> 8 of 64 pixels: B and R paired by one multiply-add
// of bytes (at most 26775), G's product added as unsigned words (sum <= 65025).
inline __m512i GreyPlane(const __m512i plane[4]) {
  const __m512i br = _mm512_set1_epi16((76 << 8) | 29);
  const __m512i g150 = _mm512_set1_epi16(150);
  const Halves g = Widen(plane[1]);
  const __m512i lo = _mm512_add_epi16(_mm512_maddubs_epi16(_mm512_unpacklo_epi8(plane[0], plane[2]), br),
                                      _mm512_mullo_epi16(g.lo, g150));
  const __m512i hi = _mm512_add_epi16(_mm512_maddubs_epi16(_mm512_unpackhi_epi8(plane[0], plane[2]), br),
                                      _mm512_mullo_epi16(g.hi, g150));
  return Narrow({_mm512_srli_epi16(lo, 8), _mm512_srli_epi16(hi, 8)});
}

// Dodge(c, b) of 64 pixels: 255 where b = 255, else (r * c) >> 8 limited to
// 255, r = ReciprocalTable()[255 - b], as the high half of r * (c << 8).
struct DodgeSteps {
  ByteTable256 low{kDodgeReciprocal.low}, high{kDodgeReciprocal.high};

  __m512i operator()(__m512i c, __m512i b) const {
    const __m512i rLow = Lookup256(low, b), rHigh = Lookup256(high, b);
    const Halves cHigh = WidenHigh(c);
    const __m512i k255 = _mm512_set1_epi16(255);
    const __m512i lo = _mm512_min_epu16(_mm512_mulhi_epu16(_mm512_unpacklo_epi8(rLow, rHigh), cHigh.lo), k255);
    const __m512i hi = _mm512_min_epu16(_mm512_mulhi_epu16(_mm512_unpackhi_epi8(rLow, rHigh), cHigh.hi), k255);
    const __m512i all = _mm512_set1_epi8(static_cast<char>(-1));
    return _mm512_mask_mov_epi8(Narrow({lo, hi}), _mm512_cmpeq_epi8_mask(b, all), all);
  }
};

inline __m512i Alpha(__m512i alpha, bool opaque) {
  return opaque ? _mm512_set1_epi8(static_cast<char>(-1)) : alpha;
}

}  // namespace

// 64 pixels per step: plane = 255 - grey.
void SketchNegative_avx512(const uint8_t* frame, uint8_t* plane, std::size_t count) {
  const BytePlanes planes;
  std::size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    PrefetchAhead(frame + i * 4, 256, count * 4);
    __m512i px[4], p[4];
    LoadPixels(frame + i * 4, px);
    planes.Split(px, p);
    _mm512_storeu_si512(plane + i, _mm512_xor_si512(GreyPlane(p), _mm512_set1_epi8(static_cast<char>(-1))));
  }
  SketchNegative_avx2(frame + i * 4, plane + i, count - i);
}

// 64 pixels per step: curve[Dodge(grey, blurred)], then the texture mixes in
// 16-bit lanes (every product and sum stays below 2^16).
void GraySketchFinish_avx512(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                             std::size_t count, bool opaque) {
  const BytePlanes planes;
  const DodgeSteps dodge;
  const ByteTable256 curve(kGraySketchCurve);
  const __m512i k255 = _mm512_set1_epi16(255);
  std::size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    uint8_t* f = frame + i * 4;
    PrefetchAhead(mask0 + i * 4, 256, count * 4);
    PrefetchAhead(mask1 + i * 4, 256, count * 4);
    __m512i px[4], p[4], m[4];
    LoadPixels(f, px);
    planes.Split(px, p);
    const __m512i v = Lookup256(curve, dodge(GreyPlane(p), _mm512_loadu_si512(plane + i)));
    LoadPixels(mask0 + i * 4, m);
    const Halves aHigh = WidenHigh(planes.Blue(m));
    LoadPixels(mask1 + i * 4, m);
    const Halves rest = WidenHigh(_mm512_xor_si512(planes.Blue(m), _mm512_set1_epi8(static_cast<char>(-1))));
    const Halves vw = Widen(v);
    Halves out;
    for (int k = 0; k < 2; ++k) {
      const __m512i vk = k ? vw.hi : vw.lo;
      const __m512i av = _mm512_mulhi_epu16(vk, k ? aHigh.hi : aHigh.lo);  // (a * v) >> 8
      const __m512i t = _mm512_srli_epi16(
          _mm512_add_epi16(_mm512_mullo_epi16(av, _mm512_set1_epi16(50)), _mm512_mullo_epi16(vk, _mm512_set1_epi16(78))),
          7);
      // 255 - (((255 - m) * (255 - t)) >> 8), 255 - m in the high bytes.
      const __m512i s = _mm512_sub_epi16(k255, _mm512_mulhi_epu16(k ? rest.hi : rest.lo, _mm512_sub_epi16(k255, t)));
      const __m512i r = _mm512_srli_epi16(
          _mm512_add_epi16(_mm512_mullo_epi16(s, _mm512_set1_epi16(80)), _mm512_mullo_epi16(t, _mm512_set1_epi16(48))),
          7);
      (k ? out.hi : out.lo) = _mm512_min_epu16(r, k255);
    }
    const __m512i grey = Narrow(out);
    const __m512i result[4] = {grey, grey, grey, Alpha(p[3], opaque)};
    planes.Join(result, px);
    for (int q = 0; q < 4; ++q) _mm512_storeu_si512(f + 64 * q, px[q]);
  }
  GraySketchFinish_avx2(frame + i * 4, plane + i, mask0 + i * 4, mask1 + i * 4, count - i, opaque);
}

// 64 pixels per step: the first curve of Dodge(blue, blurred) and of the grey
// level, the o/v and mask-0 mixes, the second curves, the mask-1 mix.
void ColorSketchFinish_avx512(uint8_t* frame, const uint8_t* plane, const uint8_t* mask0, const uint8_t* mask1,
                              std::size_t count, bool opaque) {
  const BytePlanes planes;
  const DodgeSteps dodge;
  const ByteTable256 first(kColorSketchFirstCurve);
  const ByteTable256 second[3] = {ByteTable256(kColorSketchSecondBlue), ByteTable256(kColorSketchSecondGreen),
                              ByteTable256(kColorSketchSecondRed)};
  // o * 113 + v * 15 <= 255 * 113 + 230 * 15 (the first curve stays at or
  // below 230): one multiply-add of bytes, and the mix needs no limit.
  const __m512i weights = _mm512_set1_epi16(static_cast<short>((15 << 8) | 113));
  const __m512i k255 = _mm512_set1_epi16(255);
  std::size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    uint8_t* f = frame + i * 4;
    PrefetchAhead(mask0 + i * 4, 256, count * 4);
    PrefetchAhead(mask1 + i * 4, 256, count * 4);
    __m512i px[4], o[4], a[4], m[4];
    LoadPixels(f, px);
    planes.Split(px, o);
    const __m512i greyCurve = Lookup256(first, GreyPlane(o));
    const __m512i v[3] = {Lookup256(first, dodge(o[0], _mm512_loadu_si512(plane + i))), greyCurve, greyCurve};
    LoadPixels(mask0 + i * 4, px);
    planes.Split(px, a);
    LoadPixels(mask1 + i * 4, px);
    planes.Split(px, m);
    __m512i result[4];
    for (int c = 0; c < 3; ++c) {
      const Halves aHigh = WidenHigh(a[c]);
      const __m512i mixedLo = _mm512_srli_epi16(_mm512_maddubs_epi16(_mm512_unpacklo_epi8(o[c], v[c]), weights), 7);
      const __m512i mixedHi = _mm512_srli_epi16(_mm512_maddubs_epi16(_mm512_unpackhi_epi8(o[c], v[c]), weights), 7);
      // (mixed * a) >> 8 as the high half of mixed * (a << 8).
      const __m512i index = Narrow({_mm512_mulhi_epu16(mixedLo, aHigh.lo), _mm512_mulhi_epu16(mixedHi, aHigh.hi)});
      const Halves s = Widen(Lookup256(second[c], index));
      const Halves mw = Widen(m[c]);
      // (255 - m) * s + m * m <= 65025: exact in unsigned 16-bit lanes.
      const __m512i lo = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(k255, mw.lo), s.lo),
                                          _mm512_mullo_epi16(mw.lo, mw.lo));
      const __m512i hi = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(k255, mw.hi), s.hi),
                                          _mm512_mullo_epi16(mw.hi, mw.hi));
      result[c] = Narrow({_mm512_srli_epi16(lo, 8), _mm512_srli_epi16(hi, 8)});
    }
    result[3] = Alpha(o[3], opaque);
    planes.Join(result, px);
    for (int q = 0; q < 4; ++q) _mm512_storeu_si512(f + 64 * q, px[q]);
  }
  ColorSketchFinish_avx2(frame + i * 4, plane + i, mask0 + i * 4, mask1 + i * 4, count - i, opaque);
}

}  // namespace lumoconv2
#endif
