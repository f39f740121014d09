// Scalar spatial filter: rows top to bottom, left to right, in place, so each
// pixel sees its upper and left neighbours already filtered. On a thread pool
// each row is a unit of its plane's wave (space_filter_wave.h), in pieces of 64
// columns, the three planes' waves side by side.
#include "denoise/denoise_kernels.h"
#include "denoise/space_filter_wave.h"

namespace lumoconv2 {

namespace {
constexpr int kWavePiece = 64;

void FilterRowPieces(uint8_t* row, int w, int firstPiece, int endPiece) {
  const int end = endPiece * kWavePiece + 1 < w - 1 ? endPiece * kWavePiece + 1 : w - 1;
  for (int k = firstPiece * kWavePiece + 1; k < end; ++k) SpacePixel(row + k, w);
}
}  // namespace

void SpaceFilterFrame_c(const SpacePlane* planes, int count) {
  int units[kSpacePlanes] = {}, pieces[kSpacePlanes] = {};
  for (int k = 0; k < count; ++k) {
    const SpacePlane& p = planes[k];
    if (p.w < 3 || p.h < 3) continue;
    units[k] = p.h - 2;
    pieces[k] = (p.w - 2 + kWavePiece - 1) / kWavePiece;
  }
  RunWaves(count, units, pieces, 1, [&](int k, int unit, RowWave* wave) {
    const SpacePlane& p = planes[k];
    if (!units[k]) return;
    if (!wave) {
      for (int y = 1; y < p.h - 1; ++y) FilterRowPieces(p.pixels + static_cast<std::size_t>(y) * p.w, p.w, 0, pieces[k]);
      return;
    }
    uint8_t* row = p.pixels + static_cast<std::size_t>(unit + 1) * p.w;
    int seen = 0;
    for (int j = 0; j < pieces[k]; ++j) {
      wave->WaitAbove(unit, j, &seen);
      FilterRowPieces(row, p.w, j, j + 1);
      wave->Publish(unit, j + 1);
    }
  });
}

const ImplTable<SpaceFilterFrameFn> kSpaceFilterFrameImpls = {
    SpaceFilterFrame_c,
    LUMOCONV2_IMPL_SSE2(SpaceFilterFrame_sse2),
    LUMOCONV2_IMPL_AVX2(SpaceFilterFrame_avx2),
    LUMOCONV2_IMPL_NEON(SpaceFilterFrame_neon),
};

}  // namespace lumoconv2
