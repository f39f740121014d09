// Blend primitives: variant rules (weights, thresholds, groups) and the scalar
// models of the byte ranges they run over.
#include "primitives/blend.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "primitives/blend_impl.h"
#include "primitives/blend_ops.h"

namespace lumoconv2 {
namespace blend {

// Combines frame bytes in place with a mask or a constant colour. The public functions at the end
// turn the size into a pixel count and the opacity into a weight. The plain level then goes
// through per-pair tables or per-channel curves, while the SIMD levels trim to whole groups and
// run the implementation chosen from a table, whose scalar entry is the model here. Two pieces of
// state outlive a call: the cache of pair tables and the square-root table, both filled on demand
// and kept for the life of the process.
void MaskOpRun_c(MaskOp op, bool full, int k, uint8_t* frame, const uint8_t* mask, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) {
    const int x = frame[i], m = mask[i];
    switch (op) {
      case MaskOp::kScreen:
        frame[i] = full ? ScreenFull(x, m) : ScreenMix(x, m, k);
        break;
      case MaskOp::kOverlay:
        frame[i] = full ? OverlayFull(x, m) : OverlayMix(x, m, k);
        break;
      // Darkening has a single formula, so full and k play no part in it.
      case MaskOp::kDarken:
        frame[i] = DarkenFixed(x, m);
        break;
    }
  }
}

void ColourOpRun_c(ColourOp op, bool full, int k, uint32_t colour, uint8_t* frame, std::size_t pixels) {
  for (std::size_t p = 0; p < pixels; ++p) {
    uint8_t* px = frame + p * 4;
    // Stopping at channel 2 is what keeps byte 3. The colour is read from its low byte up:
    // 0x00112233 gives 0x33 for byte 0 and 0x11 for byte 2.
    for (int ch = 0; ch < 3; ++ch) {
      const int x = px[ch], c = static_cast<int>((colour >> (8 * ch)) & 0xff);
      switch (op) {
        case ColourOp::kLighten:
          px[ch] = full ? LightenFull(x, c) : LightenMix(x, c, k);
          break;
        case ColourOp::kExclusionA:
          px[ch] = full ? ExclusionAFull(x, c) : ExclusionAMix(x, c, k);
          break;
        case ColourOp::kExclusionB:
          px[ch] = full ? ExclusionBFull(x, c) : ExclusionBMix(x, c, k);
          break;
      }
    }
  }
}

// The meaning of param depends on op: an opacity for the first three, ignored by kDarkenPlain, and
// an integer weight carried in a double for kSoftLightFixed.
uint8_t PairValue(PairOp op, double param, int x, int m) {
  switch (op) {
    case PairOp::kScreenPlain:
      return ScreenPlain(x, m, param, 1.0 - param);
    case PairOp::kOverlayPlain:
      return PlainStore(OverlayValue(x, m), x, param);
    case PairOp::kSoftLightPlain:
      return PlainStore(SoftLightValue(x, m), x, param);
    case PairOp::kDarkenPlain:
      return DarkenPlain(x, m);
    case PairOp::kSoftLightFixed:
      return SoftLightFixed(x, m, SqrtTable()[x], static_cast<int>(param));
  }
  // Reached only by a value outside the enumerators, which leaves the frame byte as it is.
  return static_cast<uint8_t>(x);
}

namespace {

struct PairTableEntry {
  PairOp op;
  // The parameter is compared by its bits, not as a number, so a NaN still finds its own entry,
  // while 0.0 and -0.0 take separate ones.
  uint64_t paramBits;
  const uint8_t* table;  // 65536 bytes, kept for the life of the process
};

// Bounds the memory: 32 tables of 65536 bytes make 2 MiB at most, since nothing is evicted or
// freed.
constexpr int kPairCacheSize = 32;
// Below this many pixels a table costs more to build than it saves.
constexpr std::size_t kPairTableMinPixels = 1024;

}  // namespace

// Lock-free cache: a thread that misses claims the next slot, builds its table
// and then marks the slot ready; lookups read only ready slots. Two threads
// missing the same table at once may each build a copy, which costs a slot but
// never a wrong byte; once the slots are used up the caller computes per pixel.
const uint8_t* CachedPairTable(PairOp op, double param) {
  // Static storage starts zeroed, so all slots begin as not ready.
  static PairTableEntry entries[kPairCacheSize];
  static std::atomic<bool> ready[kPairCacheSize];
  static std::atomic<int> claimed{0};
  uint64_t bits;
  std::memcpy(&bits, &param, sizeof bits);
  // The counter can pass the limit for a moment, between a failed claim's add and the store that
  // resets it; the clamp keeps the scan inside the arrays.
  const int n = std::min(claimed.load(std::memory_order_acquire), kPairCacheSize);
  for (int i = 0; i < n; ++i)
    if (ready[i].load(std::memory_order_acquire) && entries[i].op == op && entries[i].paramBits == bits)
      return entries[i].table;
  // The atomic add hands each slot number below the limit to one thread only, so the entry can be
  // written without a lock.
  const int slot = claimed.fetch_add(1, std::memory_order_acq_rel);
  if (slot >= kPairCacheSize) {
    claimed.store(kPairCacheSize, std::memory_order_relaxed);  // keep the counter from growing
    return nullptr;
  }
  uint8_t* table = new (std::nothrow) uint8_t[65536];
  if (table) {
    for (int x = 0; x < 256; ++x)
      for (int m = 0; m < 256; ++m) table[x * 256 + m] = PairValue(op, param, x, m);
  }
  // A slot whose allocation failed stays not ready, and lookups skip it.
  entries[slot] = {op, bits, table};
  // This release store must stay after the entry is written. It pairs with the acquire load in the
  // scan, so a thread that sees the slot ready also sees the entry and all table bytes.
  ready[slot].store(table != nullptr, std::memory_order_release);
  return table;
}

// Both paths give the same bytes, because the table is filled from PairValue itself. A run of 1024
// pixels already uses the cache; one of 1023 never touches it and so takes no slot.
void PairOpRun(PairOp op, double param, uint8_t* frame, const uint8_t* mask, std::size_t pixels) {
  const uint8_t* table = pixels >= kPairTableMinPixels ? CachedPairTable(op, param) : nullptr;
  if (table) {
    for (std::size_t p = 0; p < pixels; ++p) {
      uint8_t* px = frame + p * 4;
      const uint8_t* mk = mask + p * 4;
      // The frame byte picks the row and the mask byte the column, as in the builder: x = 2 and m
      // = 5 read entry 517.
      px[0] = table[px[0] * 256 + mk[0]];
      px[1] = table[px[1] * 256 + mk[1]];
      px[2] = table[px[2] * 256 + mk[2]];
    }
    return;
  }
  for (std::size_t p = 0; p < pixels; ++p)
    for (int ch = 0; ch < 3; ++ch) frame[p * 4 + ch] = PairValue(op, param, frame[p * 4 + ch], mask[p * 4 + ch]);
}

const ImplTable<MaskOpRunFn> kMaskOpRunImpls = {
    MaskOpRun_c,
    LUMOCONV2_IMPL_SSE2(MaskOpRun_sse2),
};
const ImplTable<ColourOpRunFn> kColourOpRunImpls = {
    ColourOpRun_c,
    LUMOCONV2_IMPL_SSE2(ColourOpRun_sse2),
};

namespace {

void RunMaskOp(MaskOp op, bool full, int k, uint8_t* frame, const uint8_t* mask, std::size_t bytes) {
  Choose(kMaskOpRunImpls)(op, full, k, frame, mask, bytes);
}

void RunColourOp(ColourOp op, bool full, int k, uint32_t colour, uint8_t* frame, std::size_t pixels) {
  Choose(kColourOpRunImpls)(op, full, k, colour, frame, pixels);
}

// Plain colour operations: one 256-entry curve per channel, from the formula.
template <class F>
void RunColourCurves(uint8_t* frame, std::size_t pixels, uint32_t colour, F formula) {
  // The colour is fixed for the run, so each channel depends on x alone. Filling the curves costs
  // 768 formula calls whatever the image size, and each pixel then needs three look-ups.
  uint8_t curve[3][256];
  for (int ch = 0; ch < 3; ++ch) {
    const int c = static_cast<int>((colour >> (8 * ch)) & 0xff);
    for (int x = 0; x < 256; ++x) curve[ch][x] = formula(x, c);
  }
  for (std::size_t p = 0; p < pixels; ++p) {
    uint8_t* px = frame + p * 4;
    px[0] = curve[0][px[0]];
    px[1] = curve[1][px[1]];
    px[2] = curve[2][px[2]];
  }
}

}  // namespace
}  // namespace blend

// Built inside a function-local static, which the language initialises once even when several
// threads make the first call.
const uint8_t* SqrtTable() {
  struct Table {
    uint8_t entries[256];
    Table() {
      for (int i = 0; i < 255; ++i) {
        // For i = 64 the root of 64 / 255 is about 0.501, and times 256 that truncates to 128.
        const float q = static_cast<float>(std::sqrt(static_cast<double>(static_cast<float>(i) / 255.0f)));
        entries[i] = static_cast<uint8_t>(static_cast<int>(q * 256.0f));
      }
      // The formula would give 256 here, which wraps to 0 in a byte and would turn the brightest
      // entry into the darkest, so this entry is set by hand.
      entries[255] = 255;
    }
  };
  static const Table table;
  return table.entries;
}

void ScreenBlend(VariantLevel level, uint8_t* frame, const uint8_t* mask, int width, int height, double opacity) {
  const std::size_t pixels = PixelCount(width, height);
  if (level == kVariantPlain)
    return blend::PairOpRun(blend::PairOp::kScreenPlain, opacity, frame, mask, pixels);
  const int k = blend::WeightTrunc(opacity);
  // The MMX level drops the mix one step earlier than SSE2. Opacity 0.998 gives k = 255: MMX takes
  // the full formula, while SSE2 mixes, and a screen sum of 200 over x = 200 becomes 199. A weight
  // of 256 must go to the full formula, as the mix would use 255 - k = -1.
  const bool full = k > (level == kVariantMmx ? 254 : 255);
  // Mask runs count bytes, hence the factor 4, and they change byte 3 as well. With 5 pixels at
  // the SSE2 level, 16 bytes are processed and the fifth pixel keeps its value.
  blend::RunMaskOp(blend::MaskOp::kScreen, full, k, frame, mask, GroupedPixels(level, pixels) * 4);
}

void OverlayBlend(VariantLevel level, uint8_t* frame, const uint8_t* mask, int width, int height, double opacity) {
  const std::size_t pixels = PixelCount(width, height);
  if (level == kVariantPlain)
    return blend::PairOpRun(blend::PairOp::kOverlayPlain, opacity, frame, mask, pixels);
  // Unlike the screen, both SIMD levels share one threshold here, so only k = 256 selects the full
  // formula.
  const int k = blend::WeightTrunc(opacity);
  blend::RunMaskOp(blend::MaskOp::kOverlay, k > 255, k, frame, mask, GroupedPixels(level, pixels) * 4);
}

void SoftLightBlend(uint8_t* frame, const uint8_t* mask, int width, int height, double opacity) {
  blend::PairOpRun(blend::PairOp::kSoftLightPlain, opacity, frame, mask, PixelCount(width, height));
}

void SoftLightBlendFixed(uint8_t* frame, const uint8_t* mask, int width, int height, double opacity) {
  // Passing the truncated weight instead of the opacity lets nearby opacities share one cached
  // table: 0.5 and 0.501 both give 128.
  const int k = blend::WeightTrunc(opacity);
  blend::PairOpRun(blend::PairOp::kSoftLightFixed, k, frame, mask, PixelCount(width, height));
}

void LightenColor(VariantLevel level, uint8_t* frame, int width, int height, uint32_t colour, double opacity) {
  const std::size_t pixels = PixelCount(width, height);
  if (level == kVariantPlain)
    return blend::RunColourCurves(frame, pixels, colour,
                                  [opacity](int x, int c) { return blend::LightenPlain(x, c, opacity); });
  // Rounding widens the full range: opacity 0.995 is 254.72, which becomes 255 and takes the full
  // formula, where truncation would have mixed with 254.
  const int k = blend::WeightRounded(opacity);
  blend::RunColourOp(blend::ColourOp::kLighten, k > 254, k, colour, frame, GroupedPixels(level, pixels));
}

void ExclusionColor(VariantLevel level, ExclusionFamily family, uint8_t* frame, int width, int height,
                    uint32_t colour, double opacity) {
  const std::size_t pixels = PixelCount(width, height);
  if (level == kVariantPlain)
    return blend::RunColourCurves(frame, pixels, colour, [opacity](int x, int c) {
      return blend::PlainStore(blend::ExclusionValue(x, c), x, opacity);
    });
  const std::size_t grouped = GroupedPixels(level, pixels);
  // Weight rule and threshold belong together in each family. Opacity 0.998 gives k = 255 in both,
  // yet kA still mixes while kB already uses the full formula.
  if (family == ExclusionFamily::kA) {
    const int k = blend::WeightTrunc(opacity);
    blend::RunColourOp(blend::ColourOp::kExclusionA, k > 255, k, colour, frame, grouped);
  } else {
    const int k = blend::WeightRounded(opacity);
    blend::RunColourOp(blend::ColourOp::kExclusionB, k > 254, k, colour, frame, grouped);
  }
}

void DarkenByMask(VariantLevel level, uint8_t* frame, const uint8_t* mask, int width, int height) {
  const std::size_t pixels = PixelCount(width, height);
  // The operation ignores the parameter, but it is part of the cache key, so a constant lets later
  // calls find the same table.
  if (level == kVariantPlain) return blend::PairOpRun(blend::PairOp::kDarkenPlain, 0.0, frame, mask, pixels);
  // The fixed-point formula is not neutral at a zero mask: 255 * 255 >> 8 turns 255 into 254,
  // while the plain variant keeps 255.
  blend::RunMaskOp(blend::MaskOp::kDarken, true, 0, frame, mask, GroupedPixels(level, pixels) * 4);
}

}  // namespace lumoconv2
