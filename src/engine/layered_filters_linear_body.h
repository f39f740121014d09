// Vector body of the luma-segment curves by integer arithmetic
// (layered_filters_linear.h), written once and compiled for SSE2, SSSE3, AVX2
// and AVX-512 (everything here is in an unnamed namespace, one copy per file). The
// including file defines LC_REG (register type), LC_V(op) (the instruction
// set's name of op, e.g. _mm_##op), LC_SI(op) (its whole-register op: and, xor,
// loadu, storeu, setzero), LC_SET64(x) (x in every 64-bit lane), LC_HALVES(x)
// (a 128-bit pattern in every 128-bit half), LC_KEEP(y, f, mask) (bytes of f
// where mask is set, else of y), LC_NO_BYTE_SHUFFLES where the set has no
// byte shuffles or byte multiply-adds (SSE2),
// LC_STEP (pixels per register) and LC_ENTRY(name) (name with the file's
// suffix, for the entry points), and includes this inside namespace
// lumoconv2. Packs, unpacks and shuffles work within 128-bit halves and every
// pack is undone by an unpack of the same halves, so pixels keep their order.
//
// (No include guard: included once per instruction set; it undefines the
// macros at its end.)

namespace {

// Byte 3 of each pixel passes through the curves unchanged: no offset and unit
// weights (2^14) in its lanes.
struct CurveLanes {
  LC_REG raise, lower;   // byte offsets: clamp(v + s) = (v +sat raise) -sat lower
  LC_REG base, segment;  // weights F
  explicit CurveLanes(const LinearCurves& c)
      : raise(LC_V(set1_epi32)(static_cast<int>(0x010101u * static_cast<uint32_t>(c.offset > 0 ? c.offset : 0)))),
        lower(LC_V(set1_epi32)(static_cast<int>(0x010101u * static_cast<uint32_t>(c.offset < 0 ? -c.offset : 0)))),
        base(Weights(c.base)),
        segment(Weights(c.segment)) {}
  static LC_REG Weights(int f) {
    const uint64_t w = static_cast<uint64_t>(f) * 0x000100010001u;
    return LC_SET64(static_cast<long long>(w | uint64_t{1} << 62));
  }
};

// floor(d * f / 2^14) for |d| <= 255.
inline LC_REG Scale(LC_REG d, LC_REG f) { return LC_V(mulhi_epi16)(LC_V(slli_epi16)(d, 2), f); }

// 4n per 16-bit lane of the pixels that unpacking the low (high) 8 bytes of
// each 128-bit half of f gives, n = (B + 2G + R) >> 4 from the bytes of f.
#if !defined(LC_NO_BYTE_SHUFFLES)
inline void Pivots(LC_REG f, LC_REG* low, LC_REG* high) {
  const LC_REG sums = LC_V(madd_epi16)(LC_V(maddubs_epi16)(f, LC_V(set1_epi32)(0x00010201)), LC_V(set1_epi16)(1));
  const LC_REG pivots = LC_V(slli_epi32)(LC_V(srli_epi32)(sums, 4), 2);
  *low = LC_V(shuffle_epi8)(pivots, LC_HALVES(_mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5)));
  *high = LC_V(shuffle_epi8)(pivots, LC_HALVES(_mm_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13)));
}
#else
// The sums from 16-bit multiply-adds of the unpacked bytes (B + 2G and R per
// pixel, packed, then added), each pixel's pivot copied into both halves of
// its 32-bit lane and that lane into the pixel's two.
inline void Pivots(LC_REG f, LC_REG* low, LC_REG* high) {
  const LC_REG zero = LC_SI(setzero)();
  const LC_REG weights = LC_SET64(0x0000000100020001);  // 1, 2, 1, 0
  const LC_REG pairs = LC_V(packs_epi32)(LC_V(madd_epi16)(LC_V(unpacklo_epi8)(f, zero), weights),
                                         LC_V(madd_epi16)(LC_V(unpackhi_epi8)(f, zero), weights));
  LC_REG pivots = LC_V(slli_epi32)(LC_V(srli_epi32)(LC_V(madd_epi16)(pairs, LC_V(set1_epi16)(1)), 4), 2);
  pivots = LC_SI(or)(pivots, LC_V(slli_epi32)(pivots, 16));
  *low = LC_V(unpacklo_epi32)(pivots, pivots);
  *high = LC_V(unpackhi_epi32)(pivots, pivots);
}
#endif

// Segment curve values (not yet clamped) of clamped-offset lanes c with pivots 4n.
template <bool kClampBase>
inline LC_REG SegmentLanes(LC_REG c, LC_REG pivot, const CurveLanes& w) {
  const LC_REG c128 = LC_V(set1_epi16)(128);
  LC_REG base = LC_V(add_epi16)(Scale(LC_V(sub_epi16)(c, c128), w.base), c128);
  if (kClampBase) base = LC_V(min_epi16)(LC_V(max_epi16)(base, LC_SI(setzero)()), LC_V(set1_epi16)(255));
  return LC_V(add_epi16)(Scale(LC_V(sub_epi16)(base, pivot), w.segment), pivot);
}

// The segment curves of LC_STEP pixels as bytes; byte 3 of each pixel that of f.
template <bool kOffset, bool kClampBase>
inline LC_REG Segments(LC_REG f, const CurveLanes& w) {
  const LC_REG zero = LC_SI(setzero)();
  LC_REG low, high;
  Pivots(f, &low, &high);
  const LC_REG c = kOffset ? LC_V(subs_epu8)(LC_V(adds_epu8)(f, w.raise), w.lower) : f;
  return LC_V(packus_epi16)(SegmentLanes<kClampBase>(LC_V(unpacklo_epi8)(c, zero), low, w),
                            SegmentLanes<kClampBase>(LC_V(unpackhi_epi8)(c, zero), high, w));
}

template <bool kOffset, bool kClampBase, bool kPlain>
void CurveScreenLoop(const LinearCurves& curves, uint8_t* frame, const uint8_t* mask, std::size_t pixels) {
  const CurveLanes w(curves);
  const LC_REG zero = LC_SI(setzero)();
  const LC_REG ones = LC_V(set1_epi8)(-1);
  const LC_REG alpha = LC_V(set1_epi32)(static_cast<int>(0xff000000u));
  for (std::size_t i = 0; i < pixels; i += LC_STEP) {
    LC_REG* p = reinterpret_cast<LC_REG*>(frame + i * 4);
    const LC_REG f = LC_SI(loadu)(p);
    const LC_REG m = LC_SI(loadu)(reinterpret_cast<const LC_REG*>(mask + i * 4));
    const LC_REG y = Segments<kOffset, kClampBase>(f, w);
    LC_REG out;
    // (a * b) >> 8 for bytes a (lanes unpacked low) and b (unpacked high)
    const auto products = [&](LC_REG a, LC_REG b) {
      return LC_V(packus_epi16)(LC_V(mulhi_epu16)(LC_V(unpacklo_epi8)(a, zero), LC_V(unpacklo_epi8)(zero, b)),
                                LC_V(mulhi_epu16)(LC_V(unpackhi_epi8)(a, zero), LC_V(unpackhi_epi8)(zero, b)));
    };
    if constexpr (kPlain) {
      // 255 - ((255 - m)(255 - y) >> 8) on bytes 0..2, byte 3 kept
      out = LC_KEEP(LC_SI(xor)(products(LC_SI(xor)(y, ones), LC_SI(xor)(m, ones)), ones), f, alpha);
    } else {
      // min(y + m - (y * m >> 8), 255) on all four bytes; y * m >> 8 <= m
      out = LC_V(adds_epu8)(y, LC_V(sub_epi8)(m, products(y, m)));
    }
    LC_SI(storeu)(p, out);
  }
}

template <bool kOffset, bool kClampBase>
void SegmentsLoop(const LinearCurves& curves, uint8_t* frame, std::size_t pixels) {
  const CurveLanes w(curves);
  for (std::size_t i = 0; i < pixels; i += LC_STEP) {
    LC_REG* p = reinterpret_cast<LC_REG*>(frame + i * 4);
    LC_SI(storeu)(p, Segments<kOffset, kClampBase>(LC_SI(loadu)(p), w));
  }
}

// Calls run(offset, clampBase) with the std::bool_constant pair of the curves.
template <class Run>
void ForCurves(const LinearCurves& c, Run run) {
  if (c.offset != 0)
    c.baseInRange ? run(std::true_type{}, std::false_type{}) : run(std::true_type{}, std::true_type{});
  else
    c.baseInRange ? run(std::false_type{}, std::false_type{}) : run(std::false_type{}, std::true_type{});
}

}  // namespace

void LC_ENTRY(LinearCurveScreen)(const LinearCurves& curves, bool plain, uint8_t* frame, const uint8_t* mask,
                                 std::size_t pixels) {
  ForCurves(curves, [&](auto offset, auto clamp) {
    constexpr bool kOffset = decltype(offset)::value, kClamp = decltype(clamp)::value;
    plain ? CurveScreenLoop<kOffset, kClamp, true>(curves, frame, mask, pixels)
          : CurveScreenLoop<kOffset, kClamp, false>(curves, frame, mask, pixels);
  });
}

void LC_ENTRY(LinearSegments)(const LinearCurves& curves, uint8_t* frame, std::size_t pixels) {
  ForCurves(curves, [&](auto offset, auto clamp) {
    SegmentsLoop<decltype(offset)::value, decltype(clamp)::value>(curves, frame, pixels);
  });
}

// The including file's definitions end here.
#undef LC_REG
#undef LC_V
#undef LC_SI
#undef LC_SET64
#undef LC_NO_BYTE_SHUFFLES
#undef LC_HALVES
#undef LC_KEEP
#undef LC_STEP
#undef LC_ENTRY
