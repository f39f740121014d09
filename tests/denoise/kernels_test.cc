// Block SAD, temporal block kernels and the motion search of single blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "denoise_model.h"
#include "support/impl_checker.h"
#include "support/random.h"

namespace lumoconv2::test {
namespace {

// Both kernel sets, called the same way.
struct KernelSet {
  const char* name;
  CVideoFilter::SadKernel sad;
  CVideoFilter::Block2Kernel block2;
  CVideoFilter::Block3Kernel block3;
  CVideoFilter::Chr2Kernel chr2;
  CVideoFilter::Chr3Kernel chr3;
};
const KernelSet kSets[] = {
    {"plain", CVideoFilter::CalcBlockSad, CVideoFilter::TFOneBlock2, CVideoFilter::TFOneBlock3,
     CVideoFilter::TFOneChrBlock2, CVideoFilter::TFOneChrBlock3},
    {"vector", CVideoFilter::MMXCalcBlockSad8x8, CVideoFilter::MMXTFOneBlock2,
     CVideoFilter::MMXTFOneBlock3, CVideoFilter::MMXTFOneChrBlock2, CVideoFilter::MMXTFOneChrBlock3},
};

// Runs every kernel of a set on blocks whose pixels are given by functions of
// the pixel index, with distinct strides for the current block and the
// references; returns the current blocks afterwards.
struct BlockRun {
  std::vector<uint8_t> luma2, luma3, chroma2, chroma3;  // 64, 64, 32, 32 results
};

template <class Cur, class Old, class New>
BlockRun RunBlocks(const KernelSet& set, Cur cur, Old old, New nw) {
  const int cs = 24, rs = 40;  // neither a multiple of 16
  auto make = [](int stride, int rows, auto value) {
    std::vector<uint8_t> b(static_cast<std::size_t>(stride) * rows, 0xEE);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < 8; ++c) b[r * stride + c] = static_cast<uint8_t>(value(r * 8 + c));
    return b;
  };
  BlockRun out;
  auto take = [&](const std::vector<uint8_t>& b, int n, int width) {
    std::vector<uint8_t> v;
    for (int i = 0; i < n; ++i) v.push_back(b[(i / width) * cs + i % width]);
    return v;
  };
  {
    auto c = make(cs, 8, cur), r = make(rs, 8, nw);
    set.block2(c.data(), r.data(), cs, rs);
    out.luma2 = take(c, 64, 8);
  }
  {
    auto c = make(cs, 8, cur), p = make(rs, 8, old), n = make(rs, 8, nw);
    set.block3(c.data(), p.data(), n.data(), cs, rs);
    out.luma3 = take(c, 64, 8);
  }
  // Chroma: pixel i of the first plane is index i, of the second 16 + i.
  auto chroma = [&](int stride, int plane, auto value) {
    std::vector<uint8_t> b(static_cast<std::size_t>(stride) * 4, 0xEE);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) b[r * stride + c] = static_cast<uint8_t>(value(plane * 16 + r * 4 + c));
    return b;
  };
  {
    auto c1 = chroma(cs, 0, cur), c2 = chroma(cs, 1, cur), r1 = chroma(rs, 0, nw), r2 = chroma(rs, 1, nw);
    set.chr2(c1.data(), r1.data(), c2.data(), r2.data(), cs, rs);
    out.chroma2 = take(c1, 16, 4);
    auto second = take(c2, 16, 4);
    out.chroma2.insert(out.chroma2.end(), second.begin(), second.end());
  }
  {
    auto c1 = chroma(cs, 0, cur), c2 = chroma(cs, 1, cur);
    auto p1 = chroma(rs, 0, old), p2 = chroma(rs, 1, old), n1 = chroma(rs, 0, nw), n2 = chroma(rs, 1, nw);
    set.chr3(c1.data(), p1.data(), c2.data(), p2.data(), n1.data(), n2.data(), cs, rs);
    out.chroma3 = take(c1, 16, 4);
    auto second = take(c2, 16, 4);
    out.chroma3.insert(out.chroma3.end(), second.begin(), second.end());
  }
  return out;
}

TEST(DenoiseKernels, BlendValuesOfTheTables) {
  struct Case {
    int c, p, n;
    int two, luma3, chroma3;  // two-picture result uses n as its reference
  };
  const Case cases[] = {
      {100, 100, 114, 107, 100 /*n 14 away: not close*/, 100},
      {100, 100, 115, 100, 100, 100},
      {100, 113, 90, 95, 104, 104},
      {100, 110, 150, 100, 104, 105},
      {100, 150, 110, 105, 103, 105},
      {100, 114, 86, 93, 100, 100},  // 14 is close for two pictures only
      {255, 255, 255, 255, 255, 255},
      {0, 0, 0, 0, 0, 0},
  };
  for (const KernelSet& set : kSets) {
    for (const Case& k : cases) {
      const BlockRun run = RunBlocks(set, [&](int) { return k.c; }, [&](int) { return k.p; },
                                     [&](int) { return k.n; });
      for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(run.luma2[i], k.two) << set.name << " c=" << k.c << " r=" << k.n;
        ASSERT_EQ(run.luma3[i], k.luma3) << set.name << " c=" << k.c << " p=" << k.p << " n=" << k.n;
      }
      for (int i = 0; i < 32; ++i) {
        ASSERT_EQ(run.chroma2[i], k.two) << set.name << " c=" << k.c << " r=" << k.n;
        ASSERT_EQ(run.chroma3[i], k.chroma3) << set.name << " c=" << k.c << " p=" << k.p;
      }
    }
  }
}

// Every (c, p) pair with n around c and at the extremes, against the model.
TEST(DenoiseKernels, BlendsMatchModelOverAllPairs) {
  std::vector<int> offsets;
  for (int d = -15; d <= 15; ++d) offsets.push_back(d);
  for (const KernelSet& set : kSets) {
    for (int c = 0; c < 256; ++c) {
      for (int p0 = 0; p0 < 256; p0 += 64) {
        for (int off : offsets) {
          auto pv = [&](int i) { return p0 + i; };  // 64 consecutive p values
          auto nv = [&](int i) { return std::min(255, std::max(0, c + off + (i % 3) - 1)); };
          const BlockRun run = RunBlocks(set, [&](int) { return c; }, pv, nv);
          for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(run.luma2[i], ModelBlend2(c, nv(i))) << set.name << " c=" << c;
            ASSERT_EQ(run.luma3[i], ModelBlend3(c, pv(i), nv(i), true))
                << set.name << " c=" << c << " p=" << pv(i) << " n=" << nv(i);
          }
          for (int i = 0; i < 32; ++i) {
            ASSERT_EQ(run.chroma2[i], ModelBlend2(c, nv(i))) << set.name << " c=" << c;
            ASSERT_EQ(run.chroma3[i], ModelBlend3(c, pv(i), nv(i), false))
                << set.name << " c=" << c << " p=" << pv(i) << " n=" << nv(i);
          }
        }
      }
    }
  }
}

TEST(DenoiseKernels, SadSumsAbsoluteDifferencesWithEachStride) {
  Rng rng(TestSeed());
  for (const KernelSet& set : kSets) {
    for (int trial = 0; trial < 50; ++trial) {
      const int cs = rng.Uniform(8, 40), rs = rng.Uniform(8, 40);
      std::vector<uint8_t> cur = RandomBytes(rng, 8u * cs), ref = RandomBytes(rng, 8u * rs);
      int expected = 0;
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) expected += std::abs(cur[r * cs + c] - ref[r * rs + c]);
      ASSERT_EQ(set.sad(cur.data(), ref.data(), cs, rs), expected) << set.name << " strides " << cs << "," << rs;
    }
    std::vector<uint8_t> zeros(64, 0), full(64, 255);
    EXPECT_EQ(set.sad(zeros.data(), full.data(), 8, 8), 64 * 255) << set.name;
  }
}

// Each kernel of the vector set against its scalar model, random strides and
// block contents (the checker's width and height only vary the strides).
TEST(DenoiseKernels, VectorImplementationsAgree) {
  enum Which { kSad, kLuma2, kLuma3, kChroma2, kChroma3 };
  const std::pair<const char*, Which> families[] = {{"denoise_sad", kSad},
                                                   {"denoise_luma2", kLuma2},
                                                   {"denoise_luma3", kLuma3},
                                                   {"denoise_chroma2", kChroma2},
                                                   {"denoise_chroma3", kChroma3}};
  for (const auto& [family, which] : families) {
    CheckOptions options;
    options.trials = 30;
    options.maxHeight = 24;
    const Producer produce = [which = which](Rng& rng, int width, int height, uint32_t mask) {
      const KernelSet& set = kSets[mask ? 1 : 0];
      const int cs = 8 + width, rs = 8 + height;
      std::vector<uint8_t> cur = RandomBytes(rng, 8u * cs), a = RandomBytes(rng, 8u * rs),
                           b = RandomBytes(rng, 8u * rs), c2 = RandomBytes(rng, 8u * cs),
                           d = RandomBytes(rng, 8u * rs), e = RandomBytes(rng, 8u * rs);
      switch (which) {
        case kSad: {
          const int s = set.sad(cur.data(), a.data(), cs, rs);
          return std::vector<uint8_t>{static_cast<uint8_t>(s), static_cast<uint8_t>(s >> 8),
                                      static_cast<uint8_t>(s >> 16)};
        }
        case kLuma2: set.block2(cur.data(), a.data(), cs, rs); break;
        case kLuma3: set.block3(cur.data(), a.data(), b.data(), cs, rs); break;
        case kChroma2: set.chr2(cur.data(), a.data(), c2.data(), b.data(), cs, rs); break;
        case kChroma3:
          set.chr3(cur.data(), a.data(), c2.data(), b.data(), d.data(), e.data(), cs, rs);
          break;
      }
      cur.insert(cur.end(), c2.begin(), c2.end());
      return cur;
    };
    ExpectImplementationsAgree(family, options, produce);
  }
}

// --- Motion search of one block ---------------------------------------------

struct SearchCase {
  S_MV mv;
  int cost;
};

// Block at (8, 8) of a 32 x 32 reference (interior: no edge flags), current
// block in its own 8-byte-stride buffer.
SearchCase Search(const std::vector<uint8_t>& cur, const std::vector<uint8_t>& ref, int mmx) {
  TestFilter filter(mmx, 0);
  S_MV mv{99, 99};
  const int cost = filter.BlockMotionEst(cur.data(), ref.data() + 8 * 32 + 8, 8, 32, mv, 0, 0, 0, 0);
  return {mv, cost};
}

TEST(DenoiseMotionSearch, IdenticalBlockStaysWithoutSearch) {
  Rng rng(TestSeed());
  std::vector<uint8_t> ref = RandomBytes(rng, 32 * 32), cur(64);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) cur[r * 8 + c] = ref[(8 + r) * 32 + 8 + c];
  for (int mmx : {0, 1}) {
    const SearchCase s = Search(cur, ref, mmx);
    EXPECT_EQ(s.mv.x, 0);
    EXPECT_EQ(s.mv.y, 0);
    EXPECT_EQ(s.cost, -64);
  }
}

// Reference columns alternate between 20 and 35 in pairs, so a shift of 2
// columns matches exactly; the current block is the reference shifted by 2
// with one pixel pulled 0 or 1 toward the zero-displacement value, giving a
// zero-displacement SAD of 960 (search, finds (2, 0)) or 959 (no search).
TEST(DenoiseMotionSearch, EarlyExitBelowSad960) {
  std::vector<uint8_t> ref(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ref[y * 32 + x] = (x % 4) < 2 ? 20 : 35;
  for (int pull : {0, 1}) {
    std::vector<uint8_t> cur(64);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) cur[r * 8 + c] = ref[(8 + r) * 32 + 8 + c + 2];
    cur[0] = static_cast<uint8_t>(cur[0] > ref[8 * 32 + 8] ? cur[0] - pull : cur[0] + pull);
    for (int mmx : {0, 1}) {
      const SearchCase s = Search(cur, ref, mmx);
      if (pull == 0) {  // SAD 960: searched
        EXPECT_EQ(s.mv.x, 2) << "mmx " << mmx;
        EXPECT_EQ(s.mv.y, 0);
        EXPECT_EQ(s.cost, 0);
      } else {  // SAD 959: cost 895 at once
        EXPECT_EQ(s.mv.x, 0) << "mmx " << mmx;
        EXPECT_EQ(s.mv.y, 0);
        EXPECT_EQ(s.cost, 895);
      }
    }
  }
}

// Current block all 100; the reference differs by 20 in the two columns only
// the zero window sees, 16 in the six shared columns and `b` in the two only
// the (2, 0) window sees; everything else is far off. SAD(0) = 1088.
TEST(DenoiseMotionSearch, ZeroDisplacementKeepsItsBias) {
  for (int tweak : {0, 1}) {
    std::vector<uint8_t> ref(32 * 32, 250), cur(64, 100);
    for (int r = 8; r < 16; ++r) {
      for (int x = 8; x < 18; ++x) ref[r * 32 + x] = x < 10 ? 120 : 116;
    }
    ref[8 * 32 + 16] = static_cast<uint8_t>(116 - tweak);  // SAD(2,0) = 1024 - tweak
    for (int mmx : {0, 1}) {
      const SearchCase s = Search(cur, ref, mmx);
      if (tweak == 0) {  // exactly 64 below: the bias keeps zero
        EXPECT_EQ(s.mv.x, 0) << "mmx " << mmx;
        EXPECT_EQ(s.cost, 1088 - 64);
      } else {  // 65 below: replaced
        EXPECT_EQ(s.mv.x, 2) << "mmx " << mmx;
        EXPECT_EQ(s.cost, 1023);
      }
      EXPECT_EQ(s.mv.y, 0);
    }
  }
}

// Reference 4 * column, current 4 * (column + shift) on 48 x 24 pictures: the
// interior block (2, 1) descends through 2, 4, 6 and a final step to 7.
TEST(DenoiseMotionSearch, RampDescendsToSeven) {
  const int w = 48, h = 24;
  for (int shift : {7, 9}) {
    for (int mmx : {0, 1}) {
      TestFilter filter(mmx, 0);
      ASSERT_EQ(filter.InitFilter(w, h, CT_YV12), 1);
      std::vector<uint8_t> cur(w * h * 3 / 2, 128), ref(w * h * 3 / 2, 128);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          ref[y * w + x] = static_cast<uint8_t>(4 * x);
          cur[y * w + x] = static_cast<uint8_t>(4 * (x + shift));
        }
      const int at = 8 * w + 16;
      EXPECT_EQ(TestFilter::CalcBlockSad(cur.data() + at, ref.data() + at, w, w), 64 * 4 * shift);
      S_MV mv{0, 0};
      filter.BlockMotionEst(cur.data() + at, ref.data() + at, w, w, mv, 0, 0, 0, 0);
      EXPECT_EQ(mv.x, 7) << "shift " << shift << " mmx " << mmx;
      EXPECT_EQ(mv.y, 0);
      std::vector<S_MV> field(6 * 3);
      filter.FrameMotionEst(filter.InitPicInfo(cur.data()), filter.InitPicInfo(ref.data()), field.data());
      EXPECT_EQ(field[1 * 6 + 2].x, 7);
      for (int by = 0; by < 3; ++by) {
        EXPECT_LE(field[by * 6 + 5].x, 0) << "right column never moves right";
        EXPECT_GE(field[by * 6 + 0].x, 0) << "left column never moves left";
      }
    }
  }
}

// One block column (8 wide) never gets an x, one block row (8 high) never a y,
// however the content moves.
TEST(DenoiseMotionSearch, SingleBlockRowOrColumnStaysInside) {
  struct Size { int w, h; bool xFixed; };
  for (const Size& size : {Size{8, 64, true}, Size{64, 8, false}}) {
    for (int mmx : {0, 1}) {
      TestFilter filter(mmx, 0);
      ASSERT_EQ(filter.InitFilter(size.w, size.h, CT_YV12), 1);
      Rng rng(TestSeed());
      for (int t = 0; t < 6; ++t) {
        const int vx = rng.Uniform(-5, 5), vy = rng.Uniform(-5, 5);
        std::vector<uint8_t> a = MovingFrame(size.w, size.h, 0, vx, vy, 2, rng);
        std::vector<uint8_t> b = MovingFrame(size.w, size.h, 1, vx, vy, 2, rng);
        std::vector<S_MV> field((size.w / 8) * (size.h / 8));
        filter.FrameMotionEst(filter.InitPicInfo(b.data()), filter.InitPicInfo(a.data()), field.data());
        for (const S_MV& mv : field) {
          if (size.xFixed) EXPECT_EQ(mv.x, 0);
          else EXPECT_EQ(mv.y, 0);
        }
      }
    }
  }
}

// FrameMotionEst2 searches only where the gate is non-zero.
TEST(DenoiseMotionSearch, GateSkipsStillBlocks) {
  const int w = 48, h = 32, bw = 6, bh = 4;
  Rng rng(TestSeed());
  std::vector<uint8_t> a = MovingFrame(w, h, 0, 3, 0, 0, rng), b = MovingFrame(w, h, 1, 3, 0, 0, rng);
  for (int mmx : {0, 1}) {
    TestFilter filter(mmx, 0);
    ASSERT_EQ(filter.InitFilter(w, h, CT_YV12), 1);
    std::vector<S_MV> full(bw * bh), gated(bw * bh), gate(bw * bh, S_MV{0, 0});
    for (int i = 0; i < bw * bh; i += 2) gate[i] = S_MV{1, 0};
    filter.FrameMotionEst(filter.InitPicInfo(b.data()), filter.InitPicInfo(a.data()), full.data());
    filter.FrameMotionEst2(filter.InitPicInfo(b.data()), filter.InitPicInfo(a.data()), gated.data(),
                           gate.data());
    int moving[2] = {0, 0};  // blocks with motion, gated on / off
    for (int i = 0; i < bw * bh; ++i) {
      moving[i % 2] += full[i].x != 0 || full[i].y != 0;
      EXPECT_EQ(gated[i].x, i % 2 ? 0 : full[i].x) << "block " << i;
      EXPECT_EQ(gated[i].y, i % 2 ? 0 : full[i].y) << "block " << i;
    }
    EXPECT_GT(moving[0], 0) << "fixture must move where the gate is open";
    EXPECT_GT(moving[1], 0) << "fixture must move where the gate is closed";
  }
}

// Whole motion fields of the vector set against the plain one: each block of
// the current picture is the reference displaced by its own vector (up to 9
// pixels either way, past the reach of the search) plus noise, on coarse or
// fine values (coarse ones make equal costs common), with a random gate.
TEST(DenoiseMotionSearch, FieldsAgreeAcrossImplementations) {
  CheckOptions options;
  options.trials = 24;
  options.minWidth = 8;
  options.maxWidth = 200;
  options.minHeight = 8;
  options.maxHeight = 72;
  options.sweepWidths = {8, 24, 32, 40, 48, 64, 72, 120};
  const Producer produce = [](Rng& rng, int width, int height, uint32_t mask) {
    const int w = width & ~1, h = height & ~1, bw = w / 8, bh = h / 8;
    const int levels = rng.Uniform(0, 1) ? 4 : 256, noise = rng.Uniform(0, 12);
    std::vector<uint8_t> ref(static_cast<std::size_t>(w) * h * 3 / 2), cur(ref.size());
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i)
      ref[i] = static_cast<uint8_t>(rng.Uniform(0, levels - 1) * (256 / levels));
    std::vector<S_MV> moves(static_cast<std::size_t>(bw) * bh), gate(moves.size()), field(moves.size());
    for (S_MV& m : moves) m = S_MV{static_cast<int16_t>(rng.Uniform(-9, 9)), static_cast<int16_t>(rng.Uniform(-9, 9))};
    for (S_MV& g : gate) g = S_MV{static_cast<int16_t>(rng.Uniform(0, 3) == 0 ? 0 : 1), 0};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const S_MV m = bw && bh ? moves[std::min(y / 8, bh - 1) * bw + std::min(x / 8, bw - 1)] : S_MV{0, 0};
        const int sx = std::clamp(x + m.x, 0, w - 1), sy = std::clamp(y + m.y, 0, h - 1);
        const int v = ref[static_cast<std::size_t>(sy) * w + sx] + rng.Uniform(-noise, noise);
        cur[static_cast<std::size_t>(y) * w + x] = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
    TestFilter filter(mask ? 1 : 0, 0);
    std::vector<uint8_t> out;
    if (!filter.InitFilter(w, h, CT_YV12)) return out;
    for (const S_MV* g : {static_cast<const S_MV*>(nullptr), static_cast<const S_MV*>(gate.data())}) {
      filter.FrameMotionEst2(filter.InitPicInfo(cur.data()), filter.InitPicInfo(ref.data()), field.data(), g);
      for (const S_MV& mv : field) out.insert(out.end(), {static_cast<uint8_t>(mv.x), static_cast<uint8_t>(mv.y)});
    }
    return out;
  };
  ExpectImplementationsAgree("denoise_search_field", options, produce);
}

}  // namespace
}  // namespace lumoconv2::test
