// The vector implementations of the 4-bytes-per-pixel passes against their
// scalar model, through CNewScale on random geometries: sizes that leave every
// remainder of the 4- and 8-position steps, several bands and column groups,
// strides around the row length, and the passes re-run on the loaded copy.
#include <gtest/gtest.h>

#include <vector>

#include "lumoconv2/new_scale.h"
#include "support/impl_checker.h"
#include "support/random.h"

namespace lumoconv2::test {
namespace {

TEST(NewScaleImpl, FourBytesPerPixelPassesAgree) {
  CheckOptions options;
  options.trials = 30;
  options.minWidth = 4;
  options.maxWidth = 90;
  options.minHeight = 4;
  options.maxHeight = 40;
  ExpectImplementationsAgree("new_scale_bpp4", options, [](Rng& rng, int width, int height, uint32_t) {
    const unsigned W = width, H = height;
    const unsigned DW = rng.Uniform(1, 100), DH = rng.Uniform(1, 70);
    const unsigned R = (W & ~3u) * 4;
    const unsigned stride = rng.Coin() ? R : R + 4 * rng.Uniform(1, 5) + rng.Uniform(0, 3);
    const std::vector<uint8_t> src = RandomBytes(rng, std::size_t{stride} * (H & ~3u));
    const std::size_t outBytes = std::size_t{DW & ~3u} * (DH & ~3u) * 4;
    std::vector<uint8_t> out(2 * outBytes + 1);
    CNewScale s;
    out.back() = s.Init(W, H, DW, DH, 4) && s.Scale(src.data(), stride, out.data()) &&
                 s.ScaleIV(out.data() + outBytes);
    return out;
  });
}

}  // namespace
}  // namespace lumoconv2::test
