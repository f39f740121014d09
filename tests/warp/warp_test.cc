#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <type_traits>
#include <vector>

#include "common/cpu.h"
#include "lumoconv2/threads.h"
#include "lumoconv2/warp.h"
#include "support/impl_checker.h"
#include "support/random.h"
#include "warp/mapping64.h"
#include "warp/warp_gather.h"

namespace lumoconv2::test {
namespace {

// A frame whose pixel i holds the value i, so after a warp pixel i names its source.
std::vector<uint32_t> IndexFrame(int width, int height) {
  std::vector<uint32_t> f(static_cast<std::size_t>(width) * height);
  std::iota(f.begin(), f.end(), 0u);
  return f;
}

void ExpectMapping64(CBaseObject& warp, Point MappingCase::*which, const char* name) {
  std::vector<uint32_t> frame = IndexFrame(64, 64);
  warp.DoFilter(frame.data(), 64, 64, nullptr);
  for (const MappingCase& c : kMapping64) {
    const Point src = c.*which;
    EXPECT_EQ(frame[c.out.y * 64 + c.out.x], static_cast<uint32_t>(src.y * 64 + src.x))
        << name << " output (" << c.out.x << ", " << c.out.y << ")";
  }
}

TEST(Warp, MappingTable64x64) {
  CFishEyeObject fishEye;
  CPinchObject pinch;
  CDragObject drag;
  ExpectMapping64(fishEye, &MappingCase::fishEye, "fish-eye");
  ExpectMapping64(pinch, &MappingCase::pinch, "pinch");
  ExpectMapping64(drag, &MappingCase::drag, "drag");
}

// Counts table builds; the mapping itself is the drag's.
class CountingDrag : public CDragObject {
 public:
  int builds = 0;
  bool SetMapping(int width, int height) override {
    ++builds;
    return CDragObject::SetMapping(width, height);
  }
};

TEST(Warp, TableBuiltOncePerSizeAndAppliedToEachFrame) {
  CountingDrag drag;
  std::vector<uint32_t> a = IndexFrame(64, 64), b = IndexFrame(64, 64);
  drag.DoFilter(a.data(), 64, 64, nullptr);
  drag.DoFilter(b.data(), 64, 64, nullptr);
  EXPECT_EQ(drag.builds, 1);
  EXPECT_EQ(a, b);  // the second frame is warped too, through the same table
  std::vector<uint32_t> c = IndexFrame(40, 30);
  drag.DoFilter(c.data(), 40, 30, nullptr);
  EXPECT_EQ(drag.builds, 2);
  // 40 x 30 (cx 20, cy 15): output (10, 10) has dx = -10, dy = -5;
  // fx = -0.5 -> -0.7, ox = -7; fy = -0.333 -> -0.38, oy = trunc(-1.9) = -1.
  EXPECT_EQ(c[10 * 40 + 10], static_cast<uint32_t>(14 * 40 + 13));
  std::vector<uint32_t> d = IndexFrame(64, 64);
  drag.DoFilter(d.data(), 64, 64, nullptr);
  EXPECT_EQ(drag.builds, 3);
  EXPECT_EQ(d, a);
}

// Exposes the table so that the test can apply it the plain way: copy the
// frame, then out[i] = copy[map[i]].
template <class Warp>
class Exposed : public Warp {
 public:
  const uint32_t* table() const { return this->m_pMapping; }
};

// A warp with an arbitrary table: rows that read each other in cycles, rows
// reading themselves to the left, entries out of range.
class RandomWarp : public CBaseObject {
 public:
  explicit RandomWarp(uint64_t seed) : rng_(seed) {}
  const uint32_t* table() const { return m_pMapping; }
  bool SetMapping(int width, int height) override {
    const uint32_t n = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
    for (uint32_t i = 0; i < n; ++i) {
      const uint64_t r = rng_.Next();
      switch (r % 4) {
        case 0: m_pMapping[i] = i; break;
        case 1: m_pMapping[i] = static_cast<uint32_t>((r >> 8) % n); break;
        case 2: m_pMapping[i] = i - i % static_cast<uint32_t>(width); break;  // start of its own row
        default: m_pMapping[i] = (i + static_cast<uint32_t>(width) * 3) % n; break;
      }
    }
    if (n > 1) m_pMapping[n / 2] = n + 5;  // outside the frame: shows itself
    return true;
  }

 private:
  Rng rng_;
};

// Turns the frame by 180 degrees: every row reads its mirror row backwards
// (a table of one source row per row and one source column per column).
class TurnWarp : public CBaseObject {
 public:
  const uint32_t* table() const { return m_pMapping; }
  bool SetMapping(int width, int height) override {
    const uint32_t n = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
    for (uint32_t i = 0; i < n; ++i) m_pMapping[i] = n - 1 - i;
    return true;
  }
};

template <class Warp>
void ExpectCopyThenGather(Warp& warp, Rng& rng, int width, int height, const char* name) {
  const std::size_t n = static_cast<std::size_t>(width) * height;
  std::vector<uint32_t> input(n);
  for (auto& v : input) v = static_cast<uint32_t>(rng.Next());
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<uint32_t> frame = input;
    warp.DoFilter(frame.data(), width, height, nullptr);
    const uint32_t* map = warp.table();
    ASSERT_NE(map, nullptr);
    std::vector<uint32_t> expected(n);
    for (std::size_t i = 0; i < n; ++i) expected[i] = input[map[i] < n ? map[i] : i];
    ASSERT_EQ(frame, expected) << name << " " << width << "x" << height << " pass " << pass;
  }
}

TEST(Warp, InPlaceGatherEqualsCopyThenGather) {
  Rng rng(TestSeed());
  const Point sizes[] = {{64, 64}, {640, 360}, {333, 101}, {2, 2}, {3, 77}, {129, 2}, {97, 250}};
  for (const Point s : sizes) {
    Exposed<CFishEyeObject> fishEye;
    Exposed<CPinchObject> pinch;
    Exposed<CDragObject> drag;
    RandomWarp random(rng.Next());
    ExpectCopyThenGather(fishEye, rng, s.x, s.y, "fish-eye");
    ExpectCopyThenGather(pinch, rng, s.x, s.y, "pinch");
    ExpectCopyThenGather(drag, rng, s.x, s.y, "drag");
    ExpectCopyThenGather(random, rng, s.x, s.y, "random");
    TurnWarp turn;
    ExpectCopyThenGather(turn, rng, s.x, s.y, "turn");
  }
  RandomWarp tall(rng.Next());  // too many row links to order: the whole frame is staged
  ExpectCopyThenGather(tall, rng, 3, 3000, "random tall");
}

// On pools: frames of several bands (gathered into staging slots and written
// back in the schedule's order; the pinch's bands cut the group of rows that
// read their neighbours, and read copies of the rows before them) and tables
// that hold one large group (the frame is copied first); every pool gives the
// in-place bytes.
TEST(Warp, PoolsGiveCopyThenGather) {
  Rng rng(TestSeed() + 1);
  const Point sizes[] = {{1023, 517}, {257, 1200}, {64, 64}};
  for (int threads : {2, 3, 7}) {
    ThreadPool pool(threads);
    UseThreads scope(pool);
    for (const Point s : sizes) {
      Exposed<CFishEyeObject> fishEye;
      Exposed<CPinchObject> pinch;
      Exposed<CDragObject> drag;
      TurnWarp turn;
      RandomWarp random(rng.Next());
      ExpectCopyThenGather(fishEye, rng, s.x, s.y, "fish-eye");
      ExpectCopyThenGather(pinch, rng, s.x, s.y, "pinch");
      ExpectCopyThenGather(drag, rng, s.x, s.y, "drag");
      ExpectCopyThenGather(turn, rng, s.x, s.y, "turn");
      ExpectCopyThenGather(random, rng, s.x, s.y, "random");
    }
  }
}

TEST(Warp, TinyFramesStayUnchanged) {
  CFishEyeObject fishEye;
  CPinchObject pinch;
  CDragObject drag;
  CBaseObject* warps[] = {&fishEye, &pinch, &drag};
  const Point sizes[] = {{1, 1}, {1, 50}, {50, 1}, {0, 10}, {-3, 5}};
  for (CBaseObject* w : warps) {
    for (const Point s : sizes) {
      std::vector<uint32_t> frame = IndexFrame(50, 50);
      const std::vector<uint32_t> before = frame;
      w->DoFilter(frame.data(), s.x, s.y, nullptr);
      EXPECT_EQ(frame, before) << s.x << "x" << s.y;
    }
    w->DoFilter(nullptr, 64, 64, nullptr);  // no frame: nothing happens
  }
  // 2 x 2 is the smallest size warped; the drag maps (0, 0) onto itself and
  // the zero offsets of the centre row and column become 1, which puts their
  // sources outside: the frame stays as it was.
  std::vector<uint32_t> two = IndexFrame(2, 2);
  drag.DoFilter(two.data(), 2, 2, nullptr);
  EXPECT_EQ(two, IndexFrame(2, 2));
}

TEST(Warp, SetMappingWithoutRoomIsRefused) {
  CFishEyeObject fishEye;
  CPinchObject pinch;
  CDragObject drag;
  CBaseObject* warps[] = {&fishEye, &pinch, &drag};
  for (CBaseObject* w : warps) {
    EXPECT_FALSE(w->SetMapping(64, 64));  // no table yet
    std::vector<uint32_t> frame = IndexFrame(16, 16);
    w->DoFilter(frame.data(), 16, 16, nullptr);
    EXPECT_TRUE(w->SetMapping(16, 16));
    EXPECT_TRUE(w->SetMapping(8, 8));
    EXPECT_FALSE(w->SetMapping(17, 16));  // larger than the table
  }
}

TEST(Warp, CopiesAreRefusedMovesTakeTheTables) {
  static_assert(!std::is_copy_constructible_v<CFishEyeObject>);
  static_assert(!std::is_copy_assignable_v<CPinchObject>);
  static_assert(std::is_nothrow_move_constructible_v<CDragObject>);
  CPinchObject first;
  std::vector<uint32_t> expected = IndexFrame(64, 64);
  first.DoFilter(expected.data(), 64, 64, nullptr);

  CPinchObject second(std::move(first));
  std::vector<uint32_t> frame = IndexFrame(64, 64);
  second.DoFilter(frame.data(), 64, 64, nullptr);
  EXPECT_EQ(frame, expected);

  CPinchObject third;
  std::vector<uint32_t> small = IndexFrame(8, 8);
  third.DoFilter(small.data(), 8, 8, nullptr);
  third = std::move(second);  // releases its own tables, takes the 64 x 64 ones
  frame = IndexFrame(64, 64);
  third.DoFilter(frame.data(), 64, 64, nullptr);
  EXPECT_EQ(frame, expected);

  // The moved-from object is empty but usable: it builds a new table.
  frame = IndexFrame(64, 64);
  first.DoFilter(frame.data(), 64, 64, nullptr);
  EXPECT_EQ(frame, expected);
}

std::vector<uint8_t> Bytes(const std::vector<uint32_t>& frame) {
  std::vector<uint8_t> out(frame.size() * 4);
  std::memcpy(out.data(), frame.data(), out.size());
  return out;
}

TEST(WarpImplementations, GatherAgreesWithScalarModel) {
  CheckOptions options;
  options.maxWidth = 200;
  ExpectImplementationsAgree(
      "warp_gather", options,
      [](Rng& rng, int width, int height, uint32_t) {
        const std::size_t n = static_cast<std::size_t>(width) * height;
        std::vector<uint32_t> copy(n), map(n), frame(n);
        for (std::size_t i = 0; i < n; ++i) {
          copy[i] = static_cast<uint32_t>(rng.Next());
          map[i] = static_cast<uint32_t>(rng.Next() % n);
        }
        Choose(kWarpGatherImpls)(frame.data(), copy.data(), map.data(), n);
        return Bytes(frame);
      },
      4);
}

// Column tables as a one-row warp uses them: runs that zoom in or out,
// reverse, jump, or end at the last column (windows moved back to fit), mixed
// with random entries that need more than two windows.
std::vector<uint32_t> RandomColumns(Rng& rng, std::size_t n) {
  std::vector<uint32_t> map(n);
  std::size_t i = 0;
  while (i < n) {
    const std::size_t run = 1 + rng.Next() % 40;
    const uint64_t kind = rng.Next() % 5;
    const double step = kind == 0 ? -1.0 : 0.25 * static_cast<double>(1 + rng.Next() % 8);
    const double start = kind == 3 ? static_cast<double>(n - 1) : static_cast<double>(rng.Next() % n);
    for (std::size_t k = 0; k < run && i < n; ++k, ++i) {
      const double v = start + step * static_cast<double>(k);
      map[i] = kind == 4 ? static_cast<uint32_t>(rng.Next() % n)
                         : static_cast<uint32_t>(v < 0 ? 0 : v >= static_cast<double>(n) ? n - 1 : v);
    }
  }
  return map;
}

TEST(WarpImplementations, WindowGatherAgreesWithPlainGather) {
  CheckOptions options;
  options.maxWidth = 300;
  options.maxHeight = 3;
  ExpectImplementationsAgree(
      "warp_window_gather", options,
      [](Rng& rng, int width, int height, uint32_t) {
        const std::size_t n = static_cast<std::size_t>(width) * height;
        std::vector<uint32_t> copy(n), plain(n);
        for (auto& v : copy) v = static_cast<uint32_t>(rng.Next());
        const std::vector<uint32_t> map = RandomColumns(rng, n);
        WarpGather_c(plain.data(), copy.data(), map.data(), n);
        std::vector<uint8_t> output;
        for (int windows : {2, 4}) {
          const std::size_t bytes = WarpWindowBytes(windows);
          std::vector<uint8_t> blocks(n / 8 * bytes + 1);
          std::vector<uint32_t> frame(n);
          for (std::size_t b = 0; b < n / 8; ++b)
            EncodeWarpWindows(map.data() + 8 * b, n, windows, blocks.data() + bytes * b);
          // The blocks fetched ahead are the same blocks in reverse order.
          std::vector<uint8_t> ahead(blocks.size());
          for (std::size_t b = 0; b < n / 8; ++b)
            std::copy_n(blocks.begin() + bytes * (n / 8 - 1 - b), bytes, ahead.begin() + bytes * b);
          Choose(kWarpGatherWindowsImpls)(frame.data(), copy.data(), blocks.data(), windows, map.data(), n,
                                          rng.Next() % 2 ? ahead.data() : nullptr);
          EXPECT_EQ(frame, plain) << width << "x" << height << ", " << windows << " windows";
          const std::vector<uint8_t> b = Bytes(frame);
          output.insert(output.end(), b.begin(), b.end());
        }
        return output;
      },
      4);
}

// Starts and selectors of an encoded block, for comparison.
struct Decoded {
  std::vector<uint32_t> starts;
  std::vector<int> selectors;
  bool operator==(const Decoded& o) const { return starts == o.starts && selectors == o.selectors; }
};
Decoded Decode(const uint8_t* block, int windows) {
  Decoded d;
  for (int w = 0; w < windows; ++w) d.starts.push_back(WarpWindowStart(block, w));
  for (int j = 0; j < 8; ++j) d.selectors.push_back(WarpWindowSelectors(block, windows)[j]);
  return d;
}

TEST(WarpImplementations, WindowEncodingNeedsItsWindowsInsideTheLimit) {
  const uint32_t zoom[8] = {3, 3, 4, 4, 5, 5, 6, 6};          // one window
  const uint32_t split[8] = {0, 1, 2, 20, 21, 22, 23, 24};    // two windows
  const uint32_t three[8] = {0, 10, 20, 0, 10, 20, 0, 10};    // three
  const uint32_t five[8] = {40, 0, 10, 20, 30, 0, 10, 20};    // five
  const uint32_t edge[8] = {28, 29, 29, 29, 29, 29, 29, 29};  // near the limit
  const uint32_t far[8] = {5, 5, 5, 5, 65540, 65540, 65540, 65540};
  const uint32_t farther[8] = {5, 5, 5, 5, 65541, 65541, 65541, 65541};
  uint8_t block[WarpWindowBytes(4)];
  ASSERT_TRUE(EncodeWarpWindows(zoom, 30, 2, block));
  EXPECT_EQ(Decode(block, 2), (Decoded{{3, 3}, {0, 0, 1, 1, 2, 2, 3, 3}}));  // the unused window repeats the first
  ASSERT_TRUE(EncodeWarpWindows(split, 30, 2, block));
  EXPECT_EQ(Decode(block, 2), (Decoded{{0, 20}, {0, 1, 2, 8, 9, 10, 11, 12}}));
  EXPECT_FALSE(EncodeWarpWindows(three, 30, 2, block));
  EXPECT_EQ(WarpWindowStart(block, 0), kWarpWindowByTable);
  ASSERT_TRUE(EncodeWarpWindows(three, 30, 4, block));
  EXPECT_EQ(Decode(block, 4), (Decoded{{0, 10, 20, 0}, {0, 8, 16, 0, 8, 16, 0, 8}}));
  EXPECT_FALSE(EncodeWarpWindows(five, 50, 4, block));
  EXPECT_EQ(WarpWindowStart(block, 0), kWarpWindowByTable);
  ASSERT_TRUE(EncodeWarpWindows(edge, 30, 2, block));
  EXPECT_EQ(WarpWindowStart(block, 0), 22u);  // moved back: the window ends at the limit
  EXPECT_FALSE(EncodeWarpWindows(zoom, 7, 2, block));  // no window fits
  // The other windows lie at most 65535 pixels after the first.
  ASSERT_TRUE(EncodeWarpWindows(far, 70000, 2, block));
  EXPECT_EQ(WarpWindowStart(block, 1), 65540u);
  EXPECT_FALSE(EncodeWarpWindows(farther, 70000, 2, block));
}

}  // namespace
}  // namespace lumoconv2::test
