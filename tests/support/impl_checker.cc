/*
 * Runs one producer under the scalar mask, then under each vector mask that the machine and the
 * suite limit allow, and compares the outputs. g_limit holds the suite's limit and filters the
 * list of implementations. A check switches the library's mask for each run and puts it back to
 * g_limit before it returns. The limit has to be set before a check starts, because the list is
 * built once at its beginning.
 */
#include "support/impl_checker.h"

#include <gtest/gtest.h>

#include "common/cpu.h"
#include "support/compare.h"

namespace lumoconv2::test {

namespace {
uint32_t g_limit = kImplAll;
}

uint32_t SuiteImplementationLimit() { return g_limit; }
void SetSuiteImplementationLimit(uint32_t mask) {
  g_limit = mask;
  SetImplementationMask(mask);
}

std::vector<Implementation> MachineImplementations() {
  std::vector<Implementation> list{{"scalar", 0}};
  const uint32_t have = DetectImplementations() & g_limit;
  if (have & kImplSse2) list.push_back({"sse2", kImplSse2});
  if ((have & kImplSse2) && (have & kImplSsse3)) list.push_back({"ssse3", kImplSse2 | kImplSsse3});
  const uint32_t avx2 = kImplSse2 | kImplSsse3 | kImplAvx2;
  // An entry needs its whole chain: with SSE2 and AVX2 but no SSSE3 in the mask, only sse2 is
  // listed.
  if ((have & avx2) == avx2) list.push_back({"avx2", avx2});
  if ((have & (avx2 | kImplAvxVnni)) == (avx2 | kImplAvxVnni)) list.push_back({"avxvnni", avx2 | kImplAvxVnni});
  // AVX-VNNI is carried along where present, but AVX-512 is listed without it too.
  if ((have & (avx2 | kImplAvx512)) == (avx2 | kImplAvx512))
    list.push_back({"avx512", avx2 | (have & kImplAvxVnni) | kImplAvx512});
  if (have & kImplNeon) list.push_back({"neon", kImplNeon});
  return list;
}

void ExpectImplementationsAgree(const std::string& family, const CheckOptions& options,
                                const Producer& produce, std::size_t bytesPerPixel) {
  const auto impls = MachineImplementations();
  Rng sizes(TestSeed() ^ std::hash<std::string>{}(family));
  const int total = static_cast<int>(options.sweepWidths.size()) + options.trials;
  for (int trial = 0; trial < total; ++trial) {
    int width;
    if (trial < static_cast<int>(options.sweepWidths.size())) {
      width = options.sweepWidths[trial];
      // Skipping comes before any draw, so a width out of range does not shift the later sizes and
      // seeds.
      if (width < options.minWidth || width > options.maxWidth) continue;
    } else {
      width = sizes.Uniform(options.minWidth, options.maxWidth);
    }
    const int height = sizes.Uniform(options.minHeight, options.maxHeight);
    const uint64_t caseSeed = sizes.Next();

    SetImplementationMask(0);
    Rng modelRng(caseSeed);
    const std::vector<uint8_t> expected = produce(modelRng, width, height, 0);
    for (std::size_t k = 1; k < impls.size(); ++k) {
      SetImplementationMask(impls[k].mask);
      Rng rng(caseSeed);
      const std::vector<uint8_t> actual = produce(rng, width, height, impls[k].mask);
      const auto same =
          SameBytes(expected, actual, bytesPerPixel * static_cast<std::size_t>(width), bytesPerPixel);
      EXPECT_TRUE(same) << family << " " << impls[k].name << " vs scalar, " << width << "x" << height
                        << ", case seed " << caseSeed << " (suite seed " << TestSeed() << ")";
      if (!same) {
        // Tests that run later must not inherit the mask of the failing implementation.
        SetImplementationMask(g_limit);
        return;  // one detailed failure per family is enough
      }
    }
  }
  SetImplementationMask(g_limit);
}

}  // namespace lumoconv2::test
