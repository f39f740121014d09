// Vector body of the hue colourise look, written once and compiled for SSE2
// and AVX2 (everything here is in an unnamed namespace, one copy per file). The
// including file defines LC_REG (register type), LC_V(op) (the instruction
// set's name of op, e.g. _mm_##op), LC_SI(op) (its whole-register op: and, or, xor,
// andnot, loadu, storeu, setzero) and LC_STEP (pixels per step: two registers),
// and includes this inside namespace lumoconv2. Packs and unpacks work within
// 128-bit halves and every pack is undone by an unpack of the same halves, so
// pixels keep their order.
//
// (No include guard: included once per instruction set.)

namespace {

// Overlay of b on a, then screen with c, for 16-bit lanes of bytes. Above 128
// the overlay complements both operands and the product (x ^ 255 = 255 - x for
// bytes), which turns its multiply into the screen branch.
inline LC_REG OverlayScreen8(LC_REG a, LC_REG b, LC_REG c) {
  const LC_REG k255 = LC_V(set1_epi16)(255);
  const LC_REG flip = LC_SI(and)(LC_V(cmpgt_epi16)(a, LC_V(set1_epi16)(128)), k255);
  const LC_REG o =
      LC_SI(xor)(LC_V(srli_epi16)(LC_V(mullo_epi16)(LC_SI(xor)(a, flip), LC_SI(xor)(b, flip)), 7), flip);
  return LC_SI(xor)(LC_V(srli_epi16)(LC_V(mullo_epi16)(LC_SI(xor)(o, k255), LC_SI(xor)(c, k255)), 8), k255);
}

inline LC_REG Load(const uint8_t* p) { return LC_SI(loadu)(reinterpret_cast<const LC_REG*>(p)); }

// Largest of B, G, R of each pixel, in 32-bit lanes.
inline LC_REG LargestOf(LC_REG px) {
  const LC_REG m = LC_V(max_epu8)(LC_V(max_epu8)(px, LC_V(srli_epi32)(px, 8)), LC_V(srli_epi32)(px, 16));
  return LC_SI(and)(m, LC_V(set1_epi32)(255));
}

// min(x, limit) for unsigned 16-bit lanes.
inline LC_REG MinU16(LC_REG x, LC_REG limit) { return LC_V(sub_epi16)(x, LC_V(subs_epu16)(x, limit)); }

// Overlay with mask 1 and screen with mask 2 on the colour bytes of one
// register of pixels; byte 3 becomes that of `byte3`.
inline LC_REG Blend(LC_REG px, LC_REG b, LC_REG c, LC_REG byte3) {
  const LC_REG zero = LC_SI(setzero)();
  const LC_REG lo =
      OverlayScreen8(LC_V(unpacklo_epi8)(px, zero), LC_V(unpacklo_epi8)(b, zero), LC_V(unpacklo_epi8)(c, zero));
  const LC_REG hi =
      OverlayScreen8(LC_V(unpackhi_epi8)(px, zero), LC_V(unpackhi_epi8)(b, zero), LC_V(unpackhi_epi8)(c, zero));
  return LC_SI(or)(LC_SI(and)(LC_V(packus_epi16)(lo, hi), LC_V(set1_epi32)(0x00FFFFFF)), byte3);
}

// LC_STEP pixels per step: HsvToPixel in 16-bit lanes (one lane per pixel; the
// mid value's two products summed by one multiply-add in 32 bits), channels
// placed by sector masks, then the overlay and screen.
// Returns the number of pixels done (whole steps); kPlain keeps byte 3 where the
// saturation is 0 and clears it elsewhere, else byte 3 becomes 255.
template <bool kPlain>
std::size_t HueColorizeSteps(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay, const uint8_t* screen,
                             std::size_t count) {
  const LC_REG k4096 = LC_V(set1_epi16)(4096);
  std::size_t i = 0;
  for (; i + LC_STEP <= count; i += LC_STEP) {
    uint8_t* p = frame + i * 4;
    const LC_REG px0 = Load(p), px1 = Load(p + LC_STEP * 2);
    const LC_REG v = LC_V(packs_epi32)(LargestOf(px0), LargestOf(px1));
    const LC_REG v16 = LC_V(slli_epi16)(v, 4);
    const LC_REG hs0 = Load(hueSat + i * 4), hs1 = Load(hueSat + i * 4 + LC_STEP * 2);
    // Low and high words of each HueSat, bit for bit (sign-extended, then
    // packed back).
    LC_REG hue = LC_V(packs_epi32)(LC_V(srai_epi32)(LC_V(slli_epi32)(hs0, 16), 16),
                                   LC_V(srai_epi32)(LC_V(slli_epi32)(hs1, 16), 16));
    LC_REG sat = LC_V(packs_epi32)(LC_V(srai_epi32)(hs0, 16), LC_V(srai_epi32)(hs1, 16));
    hue = MinU16(hue, LC_V(set1_epi16)(4095));
    sat = MinU16(sat, k4096);
    const LC_REG hue6 = LC_V(mullo_epi16)(hue, LC_V(set1_epi16)(6));  // <= 24570
    const LC_REG sector = LC_V(srli_epi16)(hue6, 12);
    const LC_REG t = LC_V(sub_epi16)(LC_V(sub_epi16)(hue6, LC_V(slli_epi16)(LC_V(srli_epi16)(sector, 1), 13)), k4096);
    const LC_REG f = LC_V(sub_epi16)(k4096, LC_V(max_epi16)(t, LC_V(sub_epi16)(LC_SI(setzero)(), t)));
    const LC_REG unsat = LC_V(sub_epi16)(k4096, sat);
    const LC_REG mn = LC_V(mulhi_epu16)(unsat, v16);
    // (v16 * sat) >> 12 from the 32-bit product's two halves.
    const LC_REG x =
        LC_SI(or)(LC_V(slli_epi16)(LC_V(mulhi_epu16)(v16, sat), 4), LC_V(srli_epi16)(LC_V(mullo_epi16)(v16, sat), 12));
    // ((s >> 12) + 8) >> 4 = (s + 2^15) >> 16 for the non-negative sums s.
    const LC_REG half = LC_V(set1_epi32)(1 << 15);
    const LC_REG midLo = LC_V(srli_epi32)(
        LC_V(add_epi32)(LC_V(madd_epi16)(LC_V(unpacklo_epi16)(f, unsat), LC_V(unpacklo_epi16)(x, v16)), half), 16);
    const LC_REG midHi = LC_V(srli_epi32)(
        LC_V(add_epi32)(LC_V(madd_epi16)(LC_V(unpackhi_epi16)(f, unsat), LC_V(unpackhi_epi16)(x, v16)), half), 16);
    const LC_REG mid = LC_V(packs_epi32)(midLo, midHi);
    LC_REG e[6];
    for (int k = 0; k < 6; ++k) e[k] = LC_V(cmpeq_epi16)(sector, LC_V(set1_epi16)(static_cast<short>(k)));
    const auto pick = [&](int minA, int minB, int midA, int midB, int maxA, int maxB) {
      return LC_SI(or)(
          LC_SI(or)(LC_SI(and)(LC_SI(or)(e[minA], e[minB]), mn), LC_SI(and)(LC_SI(or)(e[midA], e[midB]), mid)),
          LC_SI(and)(LC_SI(or)(e[maxA], e[maxB]), v));
    };
    const LC_REG blue = pick(0, 1, 2, 5, 3, 4);
    const LC_REG green = pick(4, 5, 0, 3, 1, 2);
    const LC_REG red = pick(2, 3, 1, 4, 0, 5);
    const LC_REG bg = LC_SI(or)(blue, LC_V(slli_epi16)(green, 8));
    const LC_REG ra = LC_SI(or)(red, LC_V(set1_epi16)(static_cast<short>(0xFF00)));
    LC_REG byte3Lo = LC_V(set1_epi32)(static_cast<int>(0xFF000000u)), byte3Hi = byte3Lo;
    if (kPlain) {
      const LC_REG grey = LC_V(cmpeq_epi16)(sat, LC_SI(setzero)());
      byte3Lo = LC_SI(and)(LC_SI(and)(px0, byte3Lo), LC_V(unpacklo_epi16)(grey, grey));
      byte3Hi = LC_SI(and)(LC_SI(and)(px1, byte3Hi), LC_V(unpackhi_epi16)(grey, grey));
    }
    const LC_REG out0 = Blend(LC_V(unpacklo_epi16)(bg, ra), Load(overlay + i * 4), Load(screen + i * 4), byte3Lo);
    const LC_REG out1 = Blend(LC_V(unpackhi_epi16)(bg, ra), Load(overlay + i * 4 + LC_STEP * 2),
                              Load(screen + i * 4 + LC_STEP * 2), byte3Hi);
    LC_SI(storeu)(reinterpret_cast<LC_REG*>(p), out0);
    LC_SI(storeu)(reinterpret_cast<LC_REG*>(p + LC_STEP * 2), out1);
  }
  return i;
}

}  // namespace
