// Vector body of the hue colourise look, written once and compiled for SSE2,
// SSSE3 and AVX2 (everything here is in an unnamed namespace, one copy per
// file). The including file defines LC_REG (register type), LC_V(op) (the
// instruction set's name of op, e.g. _mm_##op), LC_SI(op) (its whole-register
// op: and, andnot, or, xor, srli (bytes), loadu, storeu, setzero), LC_STEP
// (pixels per step: two registers) and LC_SHUFFLES (1 where byte shuffles
// exist, with LC_HALVES(x) putting a 128-bit pattern in every 128-bit half)
// and LC_ENTRY(name) (name with the file's suffix, for the entry points), and
// includes this inside namespace lumoconv2. Packs, unpacks and shuffles
// work within 128-bit halves and every pack is undone by an unpack of the same
// halves, so pixels keep their order.
//
// (No include guard: included once per instruction set; it undefines the
// macros at its end.)

namespace {

inline LC_REG Load(const uint8_t* p) { return LC_SI(loadu)(reinterpret_cast<const LC_REG*>(p)); }

// Overlay of b on a, then screen with c, for 16-bit lanes of bytes a and b;
// cInvHigh holds (255 - c) << 8, so that one high multiply gives the screen's
// product >> 8. Above 128 the overlay complements both operands and the
// product (x ^ 255 = 255 - x for bytes), which turns its multiply into the
// screen branch. The result comes complemented: 255 - Screen8(overlay, c).
inline LC_REG OverlayScreenInv(LC_REG a, LC_REG b, LC_REG cInvHigh) {
  const LC_REG k255 = LC_V(set1_epi16)(255);
  const LC_REG above = LC_V(cmpgt_epi16)(a, LC_V(set1_epi16)(128));
  const LC_REG flip = LC_SI(and)(above, k255);
  const LC_REG product = LC_V(mullo_epi16)(LC_SI(xor)(a, flip), LC_SI(xor)(b, flip));
  // 255 - overlay: the product's high part complemented where it was not flipped
  const LC_REG oInv = LC_SI(xor)(LC_V(srli_epi16)(product, 7), LC_SI(andnot)(above, k255));
  return LC_V(mulhi_epu16)(oInv, cInvHigh);
}

// The pixels of a and b with each 128-bit half's bytes grouped by channel:
// *low = B of a's pixels, B of b's, G of a's, G of b's (4 each); *high = R, R,
// byte 3, byte 3.
inline void ChannelBytes(LC_REG a, LC_REG b, LC_REG* low, LC_REG* high) {
#if LC_SHUFFLES
  const LC_REG byChannel = LC_HALVES(_mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
  const LC_REG sa = LC_V(shuffle_epi8)(a, byChannel), sb = LC_V(shuffle_epi8)(b, byChannel);
  *low = LC_V(unpacklo_epi32)(sa, sb);
  *high = LC_V(unpackhi_epi32)(sa, sb);
#else
  const LC_REG u0 = LC_V(unpacklo_epi8)(a, b), u1 = LC_V(unpackhi_epi8)(a, b);
  const LC_REG v0 = LC_V(unpacklo_epi8)(u0, u1), v1 = LC_V(unpackhi_epi8)(u0, u1);
  *low = LC_V(unpacklo_epi8)(v0, v1);
  *high = LC_V(unpackhi_epi8)(v0, v1);
#endif
}

// Bytes 0..2 of the pixels of a and b as three planes of 16-bit lanes, in the
// lane order packs_epi32 gives for 32-bit lanes of a and b; kHigh puts each
// byte in the lane's high byte, else in its low byte.
template <bool kHigh>
inline void ChannelPlanes(LC_REG a, LC_REG b, LC_REG plane[3]) {
  const LC_REG zero = LC_SI(setzero)();
  LC_REG low, high;
  ChannelBytes(a, b, &low, &high);
  plane[0] = kHigh ? LC_V(unpacklo_epi8)(zero, low) : LC_V(unpacklo_epi8)(low, zero);
  plane[1] = kHigh ? LC_V(unpackhi_epi8)(zero, low) : LC_V(unpackhi_epi8)(low, zero);
  plane[2] = kHigh ? LC_V(unpacklo_epi8)(zero, high) : LC_V(unpacklo_epi8)(high, zero);
}

// |x| for 16-bit lanes.
inline LC_REG Abs16(LC_REG x) {
#if LC_SHUFFLES
  return LC_V(abs_epi16)(x);
#else
  return LC_V(max_epi16)(x, LC_V(sub_epi16)(LC_SI(setzero)(), x));
#endif
}

// Sector masks: Of<kSectors>() sets the lanes whose sector (0..5, one lane per
// pixel) is one of those of kSectors (bit k for sector k).
struct SectorMasks {
#if LC_SHUFFLES
  LC_REG index;  // the sector in both bytes of each lane
  explicit SectorMasks(LC_REG sector) : index(LC_V(mullo_epi16)(sector, LC_V(set1_epi16)(0x0101))) {}
  template <int kSectors>
  LC_REG Of() const {
    constexpr auto in = [](int k) -> char { return (kSectors >> k & 1) ? -1 : 0; };
    return LC_V(shuffle_epi8)(
        LC_HALVES(_mm_setr_epi8(in(0), in(1), in(2), in(3), in(4), in(5), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)), index);
  }
#else
  LC_REG e[6];
  explicit SectorMasks(LC_REG sector) {
    for (int k = 0; k < 6; ++k) e[k] = LC_V(cmpeq_epi16)(sector, LC_V(set1_epi16)(static_cast<short>(k)));
  }
  template <int kSectors>
  LC_REG Of() const {
    LC_REG m = LC_SI(setzero)();
    for (int k = 0; k < 6; ++k)
      if (kSectors >> k & 1) m = LC_SI(or)(m, e[k]);
    return m;
  }
#endif
};

// LC_STEP pixels per step: HsvToPixel in 16-bit lanes (one lane per pixel; the
// mid value's two products summed by one multiply-add in 32 bits), each
// channel the smallest value plus the steps to the mid and largest ones in the
// sectors that take them; then the overlay and screen on the three channel
// planes, the masks split into planes alike.
// Returns the number of pixels done (whole steps); kPlain keeps byte 3 where the
// saturation is 0 and clears it elsewhere, else byte 3 becomes 255.
template <bool kPlain>
std::size_t HueColorizeSteps(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay, const uint8_t* screen,
                             std::size_t count) {
  const LC_REG k4096 = LC_V(set1_epi16)(4096);
  const LC_REG ones = LC_V(set1_epi8)(-1);
  std::size_t i = 0;
  for (; i + LC_STEP <= count; i += LC_STEP) {
    uint8_t* p = frame + i * 4;
    const LC_REG px0 = Load(p), px1 = Load(p + LC_STEP * 2);
    // the largest of B, G, R, placed as v << 8
    LC_REG blueGreen, redByte3;
    ChannelBytes(px0, px1, &blueGreen, &redByte3);
    const LC_REG largest = LC_V(max_epu8)(LC_V(max_epu8)(blueGreen, LC_SI(srli)(blueGreen, 8)), redByte3);
    const LC_REG v8 = LC_V(unpacklo_epi8)(LC_SI(setzero)(), largest);
    const LC_REG v = LC_V(srli_epi16)(v8, 8);
    const LC_REG v16 = LC_V(srli_epi16)(v8, 4);
    // Hue and saturation words, packed with signed saturation: words above
    // 32767 become 32767, which the limits that follow treat alike.
    const LC_REG hs0 = Load(hueSat + i * 4), hs1 = Load(hueSat + i * 4 + LC_STEP * 2);
    const LC_REG lowWords = LC_V(set1_epi32)(0xFFFF);
    const LC_REG hue = LC_V(min_epi16)(
        LC_V(packs_epi32)(LC_SI(and)(hs0, lowWords), LC_SI(and)(hs1, lowWords)), LC_V(set1_epi16)(4095));
    const LC_REG sat = LC_V(min_epi16)(LC_V(packs_epi32)(LC_V(srli_epi32)(hs0, 16), LC_V(srli_epi32)(hs1, 16)), k4096);
    const LC_REG hue6 = LC_V(mullo_epi16)(hue, LC_V(set1_epi16)(6));  // <= 24570
    const LC_REG sector = LC_V(srli_epi16)(hue6, 12);
    // hue6 less the even sectors below it
    const LC_REG t = LC_V(sub_epi16)(LC_SI(and)(hue6, LC_V(set1_epi16)(0x1FFF)), k4096);
    const LC_REG f = LC_V(sub_epi16)(k4096, Abs16(t));
    const LC_REG unsat = LC_V(sub_epi16)(k4096, sat);
    const LC_REG mn = LC_V(mulhi_epu16)(unsat, v16);
    // (v16 * sat) >> 12 = ((v << 8) * sat) >> 16
    const LC_REG x = LC_V(mulhi_epu16)(v8, sat);
    // ((s >> 12) + 8) >> 4 = (s + 2^15) >> 16 for the non-negative sums s.
    const LC_REG half = LC_V(set1_epi32)(1 << 15);
    const LC_REG midLo = LC_V(srli_epi32)(
        LC_V(add_epi32)(LC_V(madd_epi16)(LC_V(unpacklo_epi16)(f, unsat), LC_V(unpacklo_epi16)(x, v16)), half), 16);
    const LC_REG midHi = LC_V(srli_epi32)(
        LC_V(add_epi32)(LC_V(madd_epi16)(LC_V(unpackhi_epi16)(f, unsat), LC_V(unpackhi_epi16)(x, v16)), half), 16);
    const LC_REG toMid = LC_V(sub_epi16)(LC_V(packs_epi32)(midLo, midHi), mn);
    const LC_REG toMax = LC_V(sub_epi16)(v, mn);
    const SectorMasks in(sector);
    // sectors of the mid and the largest value: blue {2, 5}, {3, 4}; green
    // {0, 3}, {1, 2}; red {1, 4}, {0, 5}
    const auto channel = [&](LC_REG midLanes, LC_REG maxLanes) {
      return LC_V(add_epi16)(LC_V(add_epi16)(mn, LC_SI(and)(midLanes, toMid)), LC_SI(and)(maxLanes, toMax));
    };
    const LC_REG colour[3] = {channel(in.Of<0x24>(), in.Of<0x18>()), channel(in.Of<0x09>(), in.Of<0x06>()),
                              channel(in.Of<0x12>(), in.Of<0x21>())};
    LC_REG over[3], scr[3];
    ChannelPlanes<false>(Load(overlay + i * 4), Load(overlay + i * 4 + LC_STEP * 2), over);
    ChannelPlanes<true>(LC_SI(xor)(Load(screen + i * 4), ones), LC_SI(xor)(Load(screen + i * 4 + LC_STEP * 2), ones),
                        scr);
    LC_REG inv[3];
    for (int c = 0; c < 3; ++c) inv[c] = OverlayScreenInv(colour[c], over[c], scr[c]);
    // complemented B, G, R bytes of each pixel; byte 3 255 or 0 (kPlain), then
    // the channel bytes complemented back
    const LC_REG bg = LC_SI(or)(inv[0], LC_V(slli_epi16)(inv[1], 8));
    const LC_REG ra = kPlain ? inv[2] : LC_SI(or)(inv[2], LC_V(set1_epi16)(static_cast<short>(0xFF00)));
    const LC_REG channels = LC_V(set1_epi32)(0x00FFFFFF);
    LC_REG out0 = LC_SI(xor)(LC_V(unpacklo_epi16)(bg, ra), channels);
    LC_REG out1 = LC_SI(xor)(LC_V(unpackhi_epi16)(bg, ra), channels);
    if (kPlain) {
      const LC_REG byte3 = LC_V(set1_epi32)(static_cast<int>(0xFF000000u));
      const LC_REG grey = LC_V(cmpeq_epi16)(sat, LC_SI(setzero)());
      out0 = LC_SI(or)(out0, LC_SI(and)(LC_SI(and)(px0, byte3), LC_V(unpacklo_epi16)(grey, grey)));
      out1 = LC_SI(or)(out1, LC_SI(and)(LC_SI(and)(px1, byte3), LC_V(unpackhi_epi16)(grey, grey)));
    }
    LC_SI(storeu)(reinterpret_cast<LC_REG*>(p), out0);
    LC_SI(storeu)(reinterpret_cast<LC_REG*>(p + LC_STEP * 2), out1);
  }
  return i;
}

}  // namespace

void LC_ENTRY(HueColorizeOpaqueRun)(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay,
                                    const uint8_t* screen, std::size_t count) {
  const std::size_t done = HueColorizeSteps<false>(frame, hueSat, overlay, screen, count);
  HueColorizeOpaqueRun_c(frame + done * 4, hueSat + done * 4, overlay + done * 4, screen + done * 4, count - done);
}

void LC_ENTRY(HueColorizePlainRun)(uint8_t* frame, const uint8_t* hueSat, const uint8_t* overlay,
                                   const uint8_t* screen, std::size_t count) {
  const std::size_t done = HueColorizeSteps<true>(frame, hueSat, overlay, screen, count);
  HueColorizePlainRun_c(frame + done * 4, hueSat + done * 4, overlay + done * 4, screen + done * 4, count - done);
}

// The including file's definitions end here.
#undef LC_REG
#undef LC_V
#undef LC_SI
#undef LC_STEP
#undef LC_SHUFFLES
#undef LC_HALVES
#undef LC_ENTRY
