// The temporal pass over block rows, shared by every implementation: each 8x8
// luma block of `previous` and its two 4x4 chroma blocks blended in place with
// the blocks its vectors point at. K supplies Luma2, Chroma2, Luma3 and
// Chroma3 with the signatures of the scalar block kernels; the loop inlines
// them.
#ifndef LUMOCONV2_DENOISE_BLOCK_FILTER_ROWS_H
#define LUMOCONV2_DENOISE_BLOCK_FILTER_ROWS_H

#include <cstddef>
#include <type_traits>

#include "common/isa_namespace.h"
#include "denoise/denoise_kernels.h"

namespace lumoconv2 {
LUMOCONV2_ISA_BEGIN

// Where block (bx, by) and the blocks its vectors point at start, as offsets
// into the pictures: luma and chroma block, forward (v) and backward (u)
// displacements in both.
struct BlockAt {
  std::ptrdiff_t at, cat;  // the block in every picture
  std::ptrdiff_t vl, vc;   // forward, into `current`
  std::ptrdiff_t ul, uc;   // backward, into `older` (three-picture pass only)
};

inline BlockAt LocateBlock(const BlockFilterJob& job, int bx, int by) {
  const int w = job.w, cw = job.w / 2;
  BlockAt b;
  b.at = static_cast<std::ptrdiff_t>(8 * by) * w + 8 * bx;
  b.cat = static_cast<std::ptrdiff_t>(4 * by) * cw + 4 * bx;
  const S_MV v = job.forward[by * job.bw + bx];
  b.vl = static_cast<std::ptrdiff_t>(v.y) * w + v.x;
  if (!job.older) {
    // Chroma displacement: half the luma vector, rounded toward zero.
    b.vc = static_cast<std::ptrdiff_t>(v.y / 2) * cw + v.x / 2;
    b.ul = b.uc = 0;
  } else {
    // Here the halves round toward minus infinity.
    const S_MV u = job.backward[by * job.bw + bx];
    b.vc = static_cast<std::ptrdiff_t>(v.y >> 1) * cw + (v.x >> 1);
    b.ul = static_cast<std::ptrdiff_t>(u.y) * w + u.x;
    b.uc = static_cast<std::ptrdiff_t>(u.y >> 1) * cw + (u.x >> 1);
  }
  return b;
}

// K::kGroup, where K has it, is how many neighbouring blocks of a row
// K::Group(job, blocks) filters at once (blocks[k] = LocateBlock of the k-th);
// the others go one by one.
template <class K, class = void>
struct BlockGroup {
  static constexpr int kSize = 1;
};
template <class K>
struct BlockGroup<K, std::void_t<decltype(K::kGroup)>> {
  static constexpr int kSize = K::kGroup;
};

template <class K>
inline void FilterOneBlock(const BlockFilterJob& job, const BlockAt& b) {
  const int w = job.w, cw = job.w / 2;
  const PictureInfo& previous = *job.previous;
  const PictureInfo& current = *job.current;
  if (!job.older) {
    K::Luma2(previous.luma + b.at, current.luma + b.at + b.vl, w, w);
    K::Chroma2(previous.firstChroma + b.cat, current.firstChroma + b.cat + b.vc, previous.secondChroma + b.cat,
               current.secondChroma + b.cat + b.vc, cw, cw);
  } else {
    const PictureInfo& older = *job.older;
    K::Luma3(previous.luma + b.at, older.luma + b.at + b.ul, current.luma + b.at + b.vl, w, w);
    K::Chroma3(previous.firstChroma + b.cat, older.firstChroma + b.cat + b.uc, previous.secondChroma + b.cat,
               older.secondChroma + b.cat + b.uc, current.firstChroma + b.cat + b.vc,
               current.secondChroma + b.cat + b.vc, cw, cw);
  }
}

template <class K>
inline void FilterBlockRows(const BlockFilterJob& job, int firstRow, int endRow) {
  constexpr int kGroup = BlockGroup<K>::kSize;
  static_assert(16 % kGroup == 0, "groups must not straddle the prefetch points");
  const int cw = job.w / 2, bw = job.bw;
  const PictureInfo& previous = *job.previous;
  const PictureInfo& current = *job.current;
  const PictureInfo* older = job.older;
  const int bh = job.bh;
  for (int by = firstRow; by < endRow; ++by) {
    // Chroma rows the next block row adds (the search has fetched the luma
    // ones): its own rows of `previous` and the bottom four of the windows its
    // vectors reach in the references, a cache line per row as this row passes.
    const int nextOwn = by + 1 < bh ? 4 * (by + 1) : -1, nextRef = by + 2 < bh ? 4 * (by + 2) : -1;
    for (int bx = 0; bx < bw;) {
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
      if constexpr (kGroup > 1) {
        if (bx + kGroup <= bw) {
          BlockAt blocks[kGroup];
          for (int k = 0; k < kGroup; ++k) blocks[k] = LocateBlock(job, bx + k, by);
          K::Group(job, blocks);
          bx += kGroup;
          continue;
        }
      }
      FilterOneBlock<K>(job, LocateBlock(job, bx, by));
      ++bx;
    }
  }
}

LUMOCONV2_ISA_END
}  // namespace lumoconv2

#endif
