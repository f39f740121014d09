// The temporal pass over block rows, shared by every implementation: each 8x8
// luma block of `previous` and its two 4x4 chroma blocks blended in place with
// the blocks its vectors point at. K supplies Luma2, Chroma2, Luma3 and
// Chroma3 with the signatures of the scalar block kernels; the loop inlines
// them.
#ifndef LUMOCONV2_DENOISE_BLOCK_FILTER_ROWS_H
#define LUMOCONV2_DENOISE_BLOCK_FILTER_ROWS_H

#include <cstddef>

#include "common/isa_namespace.h"
#include "denoise/denoise_kernels.h"

namespace lumoconv2 {
LUMOCONV2_ISA_BEGIN

template <class K>
inline void FilterBlockRows(const BlockFilterJob& job, int firstRow, int endRow) {
  const int w = job.w, cw = job.w / 2, bw = job.bw;
  const PictureInfo& previous = *job.previous;
  const PictureInfo& current = *job.current;
  const PictureInfo* older = job.older;
  const int bh = job.bh;
  for (int by = firstRow; by < endRow; ++by) {
    // Chroma rows the next block row adds (the search has fetched the luma
    // ones): its own rows of `previous` and the bottom four of the windows its
    // vectors reach in the references, a cache line per row as this row passes.
    const int nextOwn = by + 1 < bh ? 4 * (by + 1) : -1, nextRef = by + 2 < bh ? 4 * (by + 2) : -1;
    for (int bx = 0; bx < bw; ++bx) {
      if (bx % 16 == 0) {
        const std::ptrdiff_t column = 4 * bx;
        const PictureInfo* refs[2] = {&current, older};
        for (int r = 0; r < 4; ++r) {
          if (nextOwn >= 0) {
            const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(nextOwn + r) * cw + column;
            Prefetch(previous.firstChroma + row);
            Prefetch(previous.secondChroma + row);
          }
          if (nextRef >= 0)
            for (const PictureInfo* p : refs) {
              if (!p) continue;
              const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(nextRef + r) * cw + column;
              Prefetch(p->firstChroma + row);
              Prefetch(p->secondChroma + row);
            }
        }
      }
      const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(8 * by) * w + 8 * bx;
      const std::ptrdiff_t cat = static_cast<std::ptrdiff_t>(4 * by) * cw + 4 * bx;
      const S_MV v = job.forward[by * bw + bx];
      if (!older) {
        // Chroma displacement: half the luma vector, rounded toward zero.
        const std::ptrdiff_t vl = static_cast<std::ptrdiff_t>(v.y) * w + v.x;
        const std::ptrdiff_t vc = static_cast<std::ptrdiff_t>(v.y / 2) * cw + v.x / 2;
        K::Luma2(previous.luma + at, current.luma + at + vl, w, w);
        K::Chroma2(previous.firstChroma + cat, current.firstChroma + cat + vc, previous.secondChroma + cat,
                   current.secondChroma + cat + vc, cw, cw);
      } else {
        // Here the halves round toward minus infinity.
        const S_MV u = job.backward[by * bw + bx];
        const std::ptrdiff_t ul = static_cast<std::ptrdiff_t>(u.y) * w + u.x;
        const std::ptrdiff_t vl = static_cast<std::ptrdiff_t>(v.y) * w + v.x;
        const std::ptrdiff_t uc = static_cast<std::ptrdiff_t>(u.y >> 1) * cw + (u.x >> 1);
        const std::ptrdiff_t vc = static_cast<std::ptrdiff_t>(v.y >> 1) * cw + (v.x >> 1);
        K::Luma3(previous.luma + at, older->luma + at + ul, current.luma + at + vl, w, w);
        K::Chroma3(previous.firstChroma + cat, older->firstChroma + cat + uc, previous.secondChroma + cat,
                   older->secondChroma + cat + uc, current.firstChroma + cat + vc,
                   current.secondChroma + cat + vc, cw, cw);
      }
    }
  }
}

LUMOCONV2_ISA_END
}  // namespace lumoconv2

#endif
