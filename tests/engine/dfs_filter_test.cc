#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <numeric>
#include <thread>
#include <type_traits>
#include <vector>

#include "common/aligned_alloc.h"
#include "common/cpu.h"
#include "engine/curve_multiply.h"
#include "engine/filter_catalogue.h"
#include "engine_support.h"
#include "lumoconv2/new_scale.h"
#include "scale/fit_rgb32.h"
#include "support/compare.h"
#include "support/random.h"
#include "warp/mapping64.h"

namespace lumoconv2::test {
namespace {

constexpr CpuFeatureFlags kAllFlags = CPU_MMX | CPU_MMXEXT | CPU_SSE | CPU_SSE2;
using Insp = CDFSFilterInspector;
const std::vector<tagBITMAP*> kNoMasks;

std::vector<uint8_t> Frame(Rng& rng, int width, int height) {
  return RandomBytes(rng, static_cast<std::size_t>(width) * height * 4);
}

// Independent model of a fitted slot: CNewScale's packed (w & ~3) x (h & ~3)
// output, each position clamped into it.
std::vector<uint8_t> ModelFit(const uint8_t* src, int sw, int sh, int w, int h) {
  CNewScale scaler;
  EXPECT_TRUE(scaler.Init(sw, sh, w, h, 4));
  const int w4 = w & ~3, h4 = h & ~3;
  std::vector<uint8_t> packed(static_cast<std::size_t>(w4) * h4 * 4);
  EXPECT_TRUE(scaler.Scale(src, sw * 4u, packed.data()));
  std::vector<uint8_t> slot(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      std::memcpy(&slot[(static_cast<std::size_t>(y) * w + x) * 4],
                  &packed[(static_cast<std::size_t>(y < h4 ? y : h4 - 1) * w4 + (x < w4 ? x : w4 - 1)) * 4], 4);
  return slot;
}

// The plain FT_CurveMultiply formula on top of the kernel's curve-only output:
// (c * m) >> 8 per colour byte (the curve-only result c comes from the SSE2 variant).
std::vector<uint8_t> ModelPlain(std::vector<uint8_t> frame, const std::vector<uint8_t>& mask) {
  CurveOnlyRun_c(frame.data(), frame.size() / 4);
  for (std::size_t i = 0; i < frame.size(); ++i)
    if (i % 4 != 3) frame[i] = static_cast<uint8_t>((frame[i] * mask[i]) >> 8);
  return frame;
}

TEST(Engine, DetectCpuFeatures) {
  // Every x86-64 processor has MMX, SSE and SSE2 (and so does every 32-bit one
  // that runs code built for SSE2); portable builds read CPUID too, and other
  // processors report the same full set.
#if !LUMOCONV2_CPU_X86 || defined(__x86_64__) || defined(_M_X64) || defined(__SSE2__)
  EXPECT_EQ(DetectCpuFeatures(), kAllFlags);
#endif
  CDFSFilter detected;
  EXPECT_EQ(Insp::Flags(detected), DetectCpuFeatures());
  CDFSFilter forced(CPU_MMX);
  EXPECT_EQ(Insp::Flags(forced), CpuFeatureFlags{CPU_MMX});
}

TEST(Engine, FreshEngineAcceptsNoneWithoutLooking) {
  static_assert(!std::is_copy_constructible_v<CDFSFilter> && !std::is_copy_assignable_v<CDFSFilter>);
  CDFSFilter f;
  EXPECT_TRUE(f.Initial(DFS::FT_None, nullptr, 0, 0));
  std::vector<uint8_t> frame(12, 7);
  for (const int w : {0, 1, 3, 640}) EXPECT_TRUE(f.DoFilter(frame.data(), w, 1));
  EXPECT_EQ(frame, std::vector<uint8_t>(12, 7));
  EXPECT_FALSE(f.DoFilter(nullptr, 3, 1));
}

TEST(Engine, RefusalsBeforeReleaseChangeNothing) {
  Rng rng(TestSeed());
  MaskSet masks(1, 64, 64, rng);
  CDFSFilter f(0);
  ASSERT_TRUE(f.Initial(DFS::FT_CurveMultiply, masks.get(), 64, 64));
  unsigned char** src = Insp::SrcMask(f);
  struct Case {
    int w, h;
    bool nullVector;
  } cases[] = {{63, 480, false}, {480, 63, false}, {0, 0, false}, {640, 480, true}};
  for (const Case& c : cases) {
    EXPECT_FALSE(f.Initial(DFS::FT_FishEye, c.nullVector ? nullptr : masks.get(), c.w, c.h));
    EXPECT_EQ(Insp::Type(f), DFS::FT_CurveMultiply);
    EXPECT_EQ(Insp::MaskCount(f), 1);
    EXPECT_EQ(Insp::SrcMask(f), src);
  }
  std::vector<uint8_t> frame = Frame(rng, 64, 64);
  const std::vector<uint8_t> expected = ModelPlain(frame, masks.pixels[0]);
  EXPECT_TRUE(f.DoFilter(frame.data(), 64, 64));
  EXPECT_TRUE(SameBytes(expected, frame, 64 * 4, 4));
}

// Failures after the old masks are released leave an engine that keeps frames
// untouched until a selection succeeds.
TEST(Engine, RefusalsAfterReleaseLeaveFramesAlone) {
  Rng rng(TestSeed());
  MaskSet one(1, 64, 64, rng), two(2, 64, 64, rng);
  struct Case {
    const char* what;
    DFS::FilterType type;
    const MaskSet* masks;
    bool noOpKernel;
  } cases[] = {
      {"two masks for type 1", DFS::FT_CurveMultiply, &two, false},
      {"one mask for type 16", DFS::FT_FishEye, &one, false},
      {"type 19", static_cast<DFS::FilterType>(19), &one, true},
      {"type -1", static_cast<DFS::FilterType>(-1), &one, true},
  };
  for (const Case& c : cases) {
    CDFSFilter f(kAllFlags);
    ASSERT_TRUE(f.Initial(DFS::FT_Pinch, &kNoMasks, 64, 64));
    EXPECT_FALSE(f.Initial(c.type, c.masks->get(), 64, 64)) << c.what;
    EXPECT_EQ(Insp::MaskCount(f), 0) << c.what;
    EXPECT_EQ(Insp::SrcMask(f), nullptr) << c.what;
    EXPECT_EQ(Insp::CurMask(f), nullptr) << c.what;
    EXPECT_EQ(Insp::Type(f), DFS::FT_Pinch) << c.what;
    if (c.noOpKernel) {
      EXPECT_EQ(Insp::Kernel(f), &NoOpKernel) << c.what;
    }
    std::vector<uint8_t> frame = Frame(rng, 64, 64);
    const std::vector<uint8_t> before = frame;
    EXPECT_TRUE(f.DoFilter(frame.data(), 64, 64)) << c.what;
    EXPECT_EQ(frame, before) << c.what;
  }
}

// Unusable mask records: the selection fails and nothing runs on the partly
// loaded masks; reselecting the same type with good masks loads them.
TEST(Engine, UnusableMasksAreRefused) {
  Rng rng(TestSeed());
  struct Case {
    const char* what;
    void (*spoil)(tagBITMAP*);
  } cases[] = {
      {"width", [](tagBITMAP* m) { m->bmWidth = 65; }},
      {"height", [](tagBITMAP* m) { m->bmHeight = 63; }},
      {"bits per pixel", [](tagBITMAP* m) { m->bmBitsPixel = 24; }},
      {"no pixels", [](tagBITMAP* m) { m->bmBits = nullptr; }},
  };
  for (const Case& c : cases) {
    MaskSet bad(1, 64, 64, rng), good(1, 64, 64, rng);
    c.spoil(&bad.records[0]);
    CDFSFilter f(0);
    EXPECT_FALSE(f.Initial(DFS::FT_CurveMultiply, bad.get(), 64, 64)) << c.what;
    std::vector<uint8_t> frame = Frame(rng, 64, 64);
    const std::vector<uint8_t> before = frame;
    EXPECT_TRUE(f.DoFilter(frame.data(), 64, 64)) << c.what;
    EXPECT_EQ(frame, before) << c.what;
    ASSERT_TRUE(f.Initial(DFS::FT_CurveMultiply, good.get(), 64, 64)) << c.what;
    EXPECT_TRUE(f.DoFilter(frame.data(), 64, 64));
    EXPECT_TRUE(SameBytes(ModelPlain(before, good.pixels[0]), frame, 64 * 4, 4)) << c.what;
  }
  std::vector<tagBITMAP*> nullRecord{nullptr};
  CDFSFilter f(0);
  EXPECT_FALSE(f.Initial(DFS::FT_CurveMultiply, &nullRecord, 64, 64));
}

TEST(Engine, SameTypeAgainKeepsTheFirstMasks) {
  Rng rng(TestSeed());
  MaskSet first(1, 64, 64, rng), second(1, 80, 80, rng);
  CDFSFilter f(0);
  ASSERT_TRUE(f.Initial(DFS::FT_CurveMultiply, first.get(), 64, 64));
  EXPECT_TRUE(f.Initial(DFS::FT_CurveMultiply, second.get(), 80, 80));
  EXPECT_TRUE(f.Initial(DFS::FT_CurveMultiply, nullptr, 0, 0));
  std::vector<uint8_t> frame = Frame(rng, 64, 64);
  const std::vector<uint8_t> expected = ModelPlain(frame, first.pixels[0]);
  EXPECT_TRUE(f.DoFilter(frame.data(), 64, 64));
  EXPECT_TRUE(SameBytes(expected, frame, 64 * 4, 4));
}

TEST(Engine, NoneTakesAnyMasksAndKeepsNone) {
  Rng rng(TestSeed());
  MaskSet one(1, 64, 64, rng), five(5, 64, 64, rng);
  CDFSFilter f(0);
  ASSERT_TRUE(f.Initial(DFS::FT_CurveMultiply, one.get(), 64, 64));
  EXPECT_TRUE(f.Initial(DFS::FT_None, five.get(), 64, 64));
  EXPECT_EQ(Insp::MaskCount(f), 0);
  EXPECT_EQ(Insp::SrcMask(f), nullptr);
  EXPECT_EQ(Insp::CurMask(f), nullptr);
  std::vector<uint8_t> frame = Frame(rng, 64, 64);
  const std::vector<uint8_t> before = frame;
  EXPECT_TRUE(f.DoFilter(frame.data(), 64, 64));
  EXPECT_EQ(frame, before);
}

TEST(Engine, MaskBlocksAreAligned) {
  Rng rng(TestSeed());
  MaskSet masks(1, 100, 70, rng);
  CDFSFilter f(0);
  ASSERT_TRUE(f.Initial(DFS::FT_CurveMultiply, masks.get(), 100, 70));
  const auto at = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
  EXPECT_EQ(at(Insp::SrcMask(f)) % 16, 0u);
  EXPECT_EQ(at(Insp::CurMask(f)) % 16, 0u);
  EXPECT_EQ(at(Insp::SrcMask(f)[0]) % 4096, 0u);
  EXPECT_EQ(at(Insp::CurMask(f)[0]) % 4096, 0u);
  for (int k = 1; k < 4; ++k) EXPECT_EQ(Insp::CurMask(f)[k] - Insp::CurMask(f)[k - 1], 100 * 70 * 4);
  EXPECT_EQ(std::memcmp(Insp::SrcMask(f)[0], masks.pixels[0].data(), masks.pixels[0].size()), 0);
  EXPECT_EQ(std::memcmp(Insp::CurMask(f)[0], masks.pixels[0].data(), masks.pixels[0].size()), 0);
}

// Refits happen once per size change, always from the masks as loaded, and
// lay each slot out at the frame's own size (1283 x 721 is not a multiple of 4).
TEST(Engine, RefitOncePerSizeChangeFromTheLoadedMasks) {
  Rng rng(TestSeed());
  MaskSet masks(1, 96, 80, rng);
  const uint8_t* loaded = masks.pixels[0].data();
  CDFSFilter f(0);
  ASSERT_TRUE(f.Initial(DFS::FT_CurveMultiply, masks.get(), 96, 80));
  struct Size {
    int w, h;
    bool asLoaded;  // still the load size: the masks are used as loaded
  } sizes[] = {{96, 80, true}, {131, 37, false}, {131, 37, false}, {64, 64, false},
               {131, 37, false}, {1283, 721, false}, {96, 80, false}};
  for (const Size s : sizes) {
    std::vector<uint8_t> frame = Frame(rng, s.w, s.h);
    const std::vector<uint8_t> slot = s.asLoaded ? masks.pixels[0] : ModelFit(loaded, 96, 80, s.w, s.h);
    const std::vector<uint8_t> expected = ModelPlain(frame, slot);
    const bool sameSize = Insp::CurWidth(f) == s.w && Insp::CurHeight(f) == s.h;
    unsigned char* marker = sameSize ? Insp::CurMask(f)[0] : nullptr;
    if (marker) marker[0] ^= 0xff;  // survives only if no refit happens
    ASSERT_TRUE(f.DoFilter(frame.data(), s.w, s.h));
    if (marker) {
      EXPECT_EQ(Insp::CurMask(f)[0], marker);
      marker[0] ^= 0xff;
      EXPECT_EQ(marker[0], slot[0]) << "refit at an unchanged size " << s.w << "x" << s.h;
      frame[0] = expected[0];  // the marked byte was multiplied by the changed mask byte
    }
    EXPECT_TRUE(SameBytes(slot, std::vector<uint8_t>(Insp::CurMask(f)[0], Insp::CurMask(f)[0] + slot.size()),
                          static_cast<std::size_t>(s.w) * 4, 4))
        << s.w << "x" << s.h;
    EXPECT_TRUE(SameBytes(expected, frame, static_cast<std::size_t>(s.w) * 4, 4)) << s.w << "x" << s.h;
  }
}

// A frame below 4 pixels leaves the scaler nothing to produce: a failed refit,
// the frame untouched, the loaded masks kept, the next frame refits again.
TEST(Engine, FramesBelowFourPixelsFailTheRefit) {
  Rng rng(TestSeed());
  MaskSet masks(1, 64, 64, rng);
  CDFSFilter f(kAllFlags);
  ASSERT_TRUE(f.Initial(DFS::FT_CurveMultiply, masks.get(), 64, 64));
  for (const auto& s : {std::pair{3, 100}, std::pair{100, 3}, std::pair{0, 0}}) {
    std::vector<uint8_t> frame = Frame(rng, 100, 100);
    const std::vector<uint8_t> before = frame;
    EXPECT_FALSE(f.DoFilter(frame.data(), s.first, s.second));
    EXPECT_EQ(frame, before);
    EXPECT_EQ(Insp::CurMask(f), nullptr);
    EXPECT_EQ(Insp::CurWidth(f), 64);
    EXPECT_NE(Insp::SrcMask(f), nullptr);
  }
  std::vector<uint8_t> frame = Frame(rng, 64, 64), expected = frame;
  CurveOnlyRun_c(expected.data(), 64 * 64);
  EXPECT_TRUE(f.DoFilter(frame.data(), 64, 64));
  EXPECT_EQ(frame, expected);
  // A kernel that reads its mask, back at the size the failed refit left in
  // place: the masks are fitted again rather than read from nowhere.
  CDFSFilter plain(0);
  ASSERT_TRUE(plain.Initial(DFS::FT_CurveMultiply, masks.get(), 64, 64));
  std::vector<uint8_t> small = Frame(rng, 2, 2);
  EXPECT_FALSE(plain.DoFilter(small.data(), 2, 2));
  frame = Frame(rng, 64, 64);
  expected = ModelPlain(frame, ModelFit(masks.pixels[0].data(), 64, 64, 64, 64));
  EXPECT_TRUE(plain.DoFilter(frame.data(), 64, 64));
  EXPECT_TRUE(SameBytes(expected, frame, 64 * 4, 4));
  // The warps take no masks: small frames are theirs to handle.
  CDFSFilter warp(kAllFlags);
  ASSERT_TRUE(warp.Initial(DFS::FT_FishEye, &kNoMasks, 64, 64));
  std::vector<uint8_t> tiny = Frame(rng, 3, 1);
  const std::vector<uint8_t> tinyBefore = tiny;
  EXPECT_TRUE(warp.DoFilter(tiny.data(), 3, 1));
  EXPECT_EQ(tiny, tinyBefore);
}


TEST(Engine, KernelChoicePerFlagSet) {
  const FilterKernel plain = CurveMultiplyVariantPlain, mmx = CurveMultiplyVariantMmx, sse2 = CurveMultiplyVariantSse2;
  struct Case {
    CpuFeatureFlags flags;
    FilterKernel kernel;
  } cases[] = {{0, plain},       {CPU_MMXEXT, plain}, {CPU_SSE | CPU_MMXEXT, plain}, {CPU_MMX, mmx},
               {CPU_MMX | CPU_MMXEXT | CPU_SSE, mmx}, {CPU_SSE2, sse2},        {kAllFlags, sse2}};
  Rng rng(TestSeed());
  MaskSet masks(1, 64, 64, rng);
  for (const Case& c : cases) {
    CDFSFilter f(c.flags);
    ASSERT_TRUE(f.Initial(DFS::FT_CurveMultiply, masks.get(), 64, 64));
    EXPECT_EQ(Insp::Kernel(f), c.kernel) << "flags " << c.flags;
  }
  // Every selectable type: plain without CPUID, its SSE2 kernel with all bits.
  for (int type = 1; type < kFilterTypeCount; ++type) {
    const FilterCatalogueRow& row = *FindFilterType(type);
    if (!IsAvailable(row) || row.warp != WarpSlot::kNone) continue;
    MaskSet typeMasks(row.maskCount, 64, 64, rng);
    CDFSFilter none(0), all(kAllFlags);
    ASSERT_TRUE(none.Initial(static_cast<DFS::FilterType>(type), typeMasks.get(), 64, 64)) << type;
    ASSERT_TRUE(all.Initial(static_cast<DFS::FilterType>(type), typeMasks.get(), 64, 64)) << type;
    EXPECT_EQ(Insp::Kernel(none), row.kernels[kVariantPlain]) << type;
    EXPECT_EQ(Insp::Kernel(all), row.kernels[kVariantSse2]) << type;
  }
}

// The choice rule on a row with every variant (as type 8 has): the last
// allowed level wins.
TEST(Engine, VariantRuleTakesTheLastAllowedLevel) {
  FilterCatalogueRow row{"row", 2, {NoOpKernel, NoOpKernel, NoOpKernel, NoOpKernel}, nullptr, nullptr, WarpSlot::kNone};
  EXPECT_EQ(ChooseVariant(row, 0), kVariantPlain);
  EXPECT_EQ(ChooseVariant(row, CPU_MMX), kVariantMmx);
  EXPECT_EQ(ChooseVariant(row, CPU_MMX | CPU_MMXEXT | CPU_SSE), kVariantSse);
  EXPECT_EQ(ChooseVariant(row, CPU_SSE), kVariantSse);
  EXPECT_EQ(ChooseVariant(row, kAllFlags), kVariantSse2);
  row.kernels[kVariantMmx] = nullptr;  // an SSE-first type ignores CPU_MMX
  EXPECT_EQ(ChooseVariant(row, CPU_MMX), kVariantPlain);
  EXPECT_EQ(FindFilterType(19), nullptr);
  EXPECT_EQ(FindFilterType(-1), nullptr);
  // A row without kernels is not selectable; a warp row needs none.
  const FilterCatalogueRow empty{"empty", 1, {nullptr, nullptr, nullptr, nullptr}, nullptr, nullptr, WarpSlot::kNone};
  const FilterCatalogueRow warp{"warp", 0, {nullptr, nullptr, nullptr, nullptr}, nullptr, nullptr, WarpSlot::kDrag};
  EXPECT_FALSE(IsAvailable(empty));
  EXPECT_TRUE(IsAvailable(warp));
}

// The 64 x 64 warp table reproduced through the engine (types 16 to 18).
TEST(Engine, WarpTypesMap64x64) {
  struct Warp {
    DFS::FilterType type;
    Point MappingCase::*source;
  } warps[] = {{DFS::FT_FishEye, &MappingCase::fishEye}, {DFS::FT_Pinch, &MappingCase::pinch},
               {DFS::FT_Drag, &MappingCase::drag}};
  for (const Warp& w : warps) {
    CDFSFilter f(kAllFlags);
    ASSERT_TRUE(f.Initial(w.type, &kNoMasks, 640, 480));
    std::vector<uint32_t> frame(64 * 64);
    std::iota(frame.begin(), frame.end(), 0u);
    for (int pass = 0; pass < 2; ++pass) {  // a refit to 64 x 64, then the same size again
      std::vector<uint32_t> warped = frame;
      ASSERT_TRUE(f.DoFilter(warped.data(), 64, 64));
      for (const MappingCase& c : kMapping64) {
        const Point src = c.*w.source;
        EXPECT_EQ(warped[c.out.y * 64 + c.out.x], static_cast<uint32_t>(src.y * 64 + src.x))
            << "type " << w.type << " (" << c.out.x << ", " << c.out.y << ") pass " << pass;
      }
    }
  }
}

constexpr DFS::FilterType kWarpTypes[] = {DFS::FT_FishEye, DFS::FT_Pinch, DFS::FT_Drag};

TEST(Engine, WarpTypesReportFramesTheyCannotWarp) {
  Rng rng(TestSeed() ^ 0x17);
  for (const DFS::FilterType type : kWarpTypes) {
    CDFSFilter f(kAllFlags);
    ASSERT_TRUE(f.Initial(type, &kNoMasks, 640, 480));
    EXPECT_FALSE(f.DoFilter(nullptr, 64, 64));
    // Non-positive sizes: nothing warped, nothing touched.
    const std::vector<uint8_t> guard = Frame(rng, 4, 4);
    for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-3, 5}, {5, -3}, {INT_MIN, -1}}) {
      std::vector<uint8_t> frame = guard;
      EXPECT_FALSE(f.DoFilter(frame.data(), w, h)) << "type " << type << " " << w << "x" << h;
      EXPECT_EQ(frame, guard);
    }
    // One pixel wide or high: the frame is its own warp.
    std::vector<uint8_t> line = guard;
    EXPECT_TRUE(f.DoFilter(line.data(), 1, 4));
    EXPECT_EQ(line, guard);
    // Tables that cannot be allocated (the map, then the staging rows).
    std::vector<uint32_t> input(64 * 64);
    std::iota(input.begin(), input.end(), 0u);
    for (int nth : {0, 1}) {
      std::vector<uint32_t> frame = input;
      FailAlignedAllocForTesting(nth);
      EXPECT_FALSE(f.DoFilter(frame.data(), 64, 64)) << "type " << type << ", allocation " << nth << " failed";
      FailAlignedAllocForTesting(-1);
      EXPECT_EQ(frame, input);
    }
    std::vector<uint32_t> frame = input;
    EXPECT_TRUE(f.DoFilter(frame.data(), 64, 64));
    EXPECT_NE(frame, input);
  }
}

TEST(Engine, AnotherSelectionReleasesTheWarpTables) {
  Rng rng(TestSeed() ^ 0x18);
  MaskSet masks(1, 64, 64, rng);
  std::vector<uint32_t> input(320 * 240);
  std::iota(input.begin(), input.end(), 0u);
  for (int k = 0; k < 3; ++k) {
    CDFSFilter f(kAllFlags);
    ASSERT_TRUE(f.Initial(kWarpTypes[k], &kNoMasks, 640, 480));
    std::vector<uint32_t> first = input;
    ASSERT_TRUE(f.DoFilter(first.data(), 320, 240));
    EXPECT_TRUE(WarpBuffers::Held(Insp::Warp(f, k)));
    ASSERT_TRUE(f.Initial(DFS::FT_CurveMultiply, masks.get(), 64, 64));
    for (int j = 0; j < 3; ++j) EXPECT_FALSE(WarpBuffers::Held(Insp::Warp(f, j))) << "warp " << j;
    // Selected again, the warp builds its tables anew.
    ASSERT_TRUE(f.Initial(kWarpTypes[k], &kNoMasks, 640, 480));
    std::vector<uint32_t> again = input;
    ASSERT_TRUE(f.DoFilter(again.data(), 320, 240));
    EXPECT_NE(again, input);
    EXPECT_EQ(again, first) << "type " << kWarpTypes[k];
  }
}

// Two engines filtering at once on two threads give the bytes each gives alone.
#if LUMOCONV2_TEST_STD_THREAD  // the C++ runtime has std::thread
TEST(EngineThreads, TwoEnginesInParallel) {
  Rng rng(TestSeed());
  MaskSet masks(1, 64, 64, rng);
  const std::vector<uint8_t> input = Frame(rng, 203, 117);
  auto run = [&](DFS::FilterType type, CpuFeatureFlags flags, std::vector<uint8_t>* out) {
    CDFSFilter f(flags);
    if (!f.Initial(type, type == DFS::FT_CurveMultiply ? masks.get() : &kNoMasks, 64, 64)) return;
    for (int i = 0; i < 4; ++i) {
      *out = input;
      f.DoFilter(out->data(), 203, 117);
    }
  };
  std::vector<uint8_t> aloneA, aloneB, a, b;
  run(DFS::FT_CurveMultiply, 0, &aloneA);
  run(DFS::FT_Pinch, kAllFlags, &aloneB);
  std::thread ta(run, DFS::FT_CurveMultiply, 0, &a);
  std::thread tb(run, DFS::FT_Pinch, kAllFlags, &b);
  ta.join();
  tb.join();
  EXPECT_TRUE(SameBytes(aloneA, a, 203 * 4, 4));
  EXPECT_TRUE(SameBytes(aloneB, b, 203 * 4, 4));
  EXPECT_NE(a, input);
  EXPECT_NE(b, input);
}
#endif

}  // namespace
}  // namespace lumoconv2::test
