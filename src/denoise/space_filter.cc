// Scalar spatial filter: rows top to bottom, six-pixel groups left to right, in
// place, so each pixel sees its upper and left neighbours already filtered.
#include "denoise/denoise_kernels.h"

namespace lumoconv2 {

void SpaceFilterPlane_c(uint8_t* plane, int w, int h) {
  if (w < 3 || h < 3) return;
  for (int y = 1; y < h - 1; ++y) {
    uint8_t* row = plane + static_cast<std::size_t>(y) * w;
    for (int x = 1; x < w - 1; x += 6) {
      const int end = x + 6 < w - 1 ? x + 6 : w - 1;
      for (int k = x; k < end; ++k) SpacePixel(row + k, w);
    }
  }
}

}  // namespace lumoconv2
