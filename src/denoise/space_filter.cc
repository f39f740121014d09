// Scalar spatial filter: rows top to bottom, left to right, in place, so each
// pixel sees its upper and left neighbours already filtered. On a thread pool
// each row is a unit of the wave (space_filter_wave.h), in pieces of 64 columns.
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

void SpaceFilterPlane_c(uint8_t* plane, int w, int h) {
  if (w < 3 || h < 3) return;
  const int pieces = (w - 2 + kWavePiece - 1) / kWavePiece;
  RunWave(h - 2, pieces, 1, [&](int unit, RowWave* wave) {
    if (!wave) {
      for (int y = 1; y < h - 1; ++y) FilterRowPieces(plane + static_cast<std::size_t>(y) * w, w, 0, pieces);
      return;
    }
    uint8_t* row = plane + static_cast<std::size_t>(unit + 1) * w;
    int seen = 0;
    for (int j = 0; j < pieces; ++j) {
      wave->WaitAbove(unit, j, &seen);
      FilterRowPieces(row, w, j, j + 1);
      wave->Publish(unit, j + 1);
    }
  });
}

const ImplTable<SpaceFilterPlaneFn> kSpaceFilterPlaneImpls = {
    SpaceFilterPlane_c,
    LUMOCONV2_IMPL_SSE2(SpaceFilterPlane_sse2),
    LUMOCONV2_IMPL_AVX2(SpaceFilterPlane_avx2),
    LUMOCONV2_IMPL_NEON(SpaceFilterPlane_neon),
};

}  // namespace lumoconv2
