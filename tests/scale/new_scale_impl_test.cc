// The vector implementations of the passes against their scalar model, through
// CNewScale on random geometries: sizes that leave every remainder of the
// vector steps (4 and 8 positions at 4 bytes per pixel; 16 lines and 16 or 32
// positions at 1 and 3), several bands, column chunks and column groups,
// sizes 3 above their rounded value (taps past the last padded line), strides
// around the row length, and the passes re-run on the loaded copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumoconv2/new_scale.h"
#include "support/impl_checker.h"
#include "support/random.h"

namespace lumoconv2::test {
namespace {

// A size drawn up to `max`, 3 above a multiple of 4 one time in three.
unsigned RandomSize(Rng& rng, unsigned max) {
  const unsigned v = rng.Uniform(1, max);
  return rng.Uniform(0, 2) == 0 ? (v & ~3u) + 3 : v;
}

void ExpectPassesAgree(unsigned bpp, const CheckOptions& options, unsigned maxDstWidth, unsigned maxDstHeight) {
  ExpectImplementationsAgree(
      "new_scale_bpp" + std::to_string(bpp), options, [=](Rng& rng, int width, int height, uint32_t) {
        const unsigned W = width, H = bpp == 4 || rng.Coin() ? height : (height & ~3u) + 3;
        const unsigned DW = bpp == 4 ? rng.Uniform(1, maxDstWidth) : RandomSize(rng, maxDstWidth);
        const unsigned DH = bpp == 4 ? rng.Uniform(1, maxDstHeight) : RandomSize(rng, maxDstHeight);
        const unsigned R = (W & ~3u) * bpp;
        const unsigned stride = rng.Coin() ? R : R + bpp * rng.Uniform(1, 5) + rng.Uniform(0, 3);
        const std::vector<uint8_t> src = RandomBytes(rng, std::size_t{stride} * (H & ~3u));
        const std::size_t outBytes = std::size_t{DW & ~3u} * (DH & ~3u) * bpp;
        std::vector<uint8_t> out(2 * outBytes + 1);
        CNewScale s;
        bool ok = s.Init(W, H, DW, DH, bpp) && s.Scale(src.data(), stride, out.data());
        uint8_t* again = out.data() + outBytes;
        ok = ok && (bpp == 1 ? s.ScaleI(again) : bpp == 3 ? s.ScaleIII(again) : s.ScaleIV(again));
        out.back() = ok;
        return out;
      });
}

// Widths past several 256-column tiles of the vertical pass and one 1024-column
// chunk (small ones swept).
TEST(NewScaleImpl, FourBytesPerPixelPassesAgree) {
  CheckOptions options;
  options.trials = 30;
  options.minWidth = 4;
  options.maxWidth = 1100;
  options.sweepWidths = {4, 7, 8, 12, 67, 259, 264, 515, 1029, 1063};
  options.minHeight = 4;
  options.maxHeight = 40;
  ExpectPassesAgree(4, options, 100, 70);
}

// Widths up to past one 1024-column chunk (small ones swept); destinations
// past two 16-column groups and 32-row bands.
TEST(NewScaleImpl, OneAndThreeBytesPerPixelPassesAgree) {
  for (unsigned bpp : {1u, 3u}) {
    CheckOptions options;
    options.trials = 30;
    options.minWidth = 4;
    options.maxWidth = 1100;
    options.minHeight = 4;
    options.maxHeight = 60;
    options.sweepWidths = {4, 7, 16, 19, 32, 35, 48, 51, 64, 67, 256, 259, 291, 1029, 1063};
    ExpectPassesAgree(bpp, options, 140, 110);
  }
}

}  // namespace
}  // namespace lumoconv2::test
