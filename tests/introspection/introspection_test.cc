// The public introspection interface: implementation limits by name, the
// per-family choice they lead to, and the filter-type table.
#include "lumoconv2/introspection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/cpu.h"
#include "lumoconv2/types.h"
#include "support/impl_checker.h"

namespace lumoconv2 {
namespace {

// Restores the suite's limit whatever a test leaves behind.
class IntrospectionTest : public ::testing::Test {
 protected:
  // GoogleTest runs this after a failed ASSERT as well, so a limit set by one test does not carry
  // over into the next.
  void TearDown() override { SetImplementationMask(test::SuiteImplementationLimit()); }
};

// The list is ordered: a limit names the last entry allowed, and entry 0, the scalar code, stays
// in use under each of them.
TEST_F(IntrospectionTest, LimitsArePrefixesOfTheImplementationList) {
  ASSERT_GE(ImplementationCount(), 1);
  EXPECT_STREQ(ImplementationAt(0).name, "scalar");
  EXPECT_TRUE(ImplementationAt(0).available);
  // An index just past the end or below zero gives an entry with a null name, so a caller can
  // detect the end of the list by it.
  EXPECT_EQ(ImplementationAt(ImplementationCount()).name, nullptr);
  EXPECT_EQ(ImplementationAt(-1).name, nullptr);

  ASSERT_TRUE(LimitImplementations("scalar"));
  // The scalar entry has no bit in the mask. Limiting to it gives mask 0 although entry 0 still
  // counts as in use, which is why the next loop starts at 1.
  EXPECT_EQ(ActiveImplementations(), 0u);
  for (int i = 1; i < ImplementationCount(); ++i) EXPECT_FALSE(ImplementationAt(i).inUse) << ImplementationAt(i).name;
  for (int i = 0; i < KernelFamilyCount(); ++i)
    EXPECT_STREQ(KernelFamilyAt(i).implementation, "scalar") << KernelFamilyAt(i).family;

  // Limiting to implementation k allows exactly the available ones up to k.
  for (int k = 0; k < ImplementationCount(); ++k) {
    // A limit is accepted even if the implementation it names is not available on this machine;
    // the available ones before it then stay in use.
    ASSERT_TRUE(LimitImplementations(ImplementationAt(k).name));
    for (int i = 0; i < ImplementationCount(); ++i) {
      const ImplementationStatus s = ImplementationAt(i);
      // With k = 1, entries 0 and 1 are in use if available, and entry 2 onwards is not.
      EXPECT_EQ(s.inUse, s.available && i <= k) << "limit " << ImplementationAt(k).name << ", " << s.name;
    }
  }
  ASSERT_TRUE(LimitImplementations("all"));
  for (int i = 0; i < ImplementationCount(); ++i) EXPECT_EQ(ImplementationAt(i).inUse, ImplementationAt(i).available);
}

// Starts from the scalar limit because its mask of 0 is known on any machine; a refused name that
// widened the limit could then show up as set bits.
TEST_F(IntrospectionTest, UnknownLimitChangesNothing) {
  ASSERT_TRUE(LimitImplementations("scalar"));
  EXPECT_FALSE(LimitImplementations("fast"));
  EXPECT_FALSE(LimitImplementations(""));
  EXPECT_FALSE(LimitImplementations(nullptr));
  EXPECT_EQ(ActiveImplementations(), 0u);
}

TEST_F(IntrospectionTest, FamiliesNameOnlyImplementationsInUse) {
  ASSERT_TRUE(LimitImplementations("all"));
  ASSERT_GT(KernelFamilyCount(), 0);
  for (int i = 0; i < KernelFamilyCount(); ++i) {
    const FamilyImplementation f = KernelFamilyAt(i);
    ASSERT_NE(f.family, nullptr);
    // The family reports its choice as text, so it is matched against the names of the entries in
    // use; a choice outside the limit leaves this false.
    bool inUse = false;
    for (int k = 0; k < ImplementationCount(); ++k)
      inUse |= ImplementationAt(k).inUse && std::strcmp(ImplementationAt(k).name, f.implementation) == 0;
    EXPECT_TRUE(inUse) << f.family << " uses " << f.implementation;
  }
  EXPECT_EQ(KernelFamilyAt(KernelFamilyCount()).family, nullptr);
}

// On aarch64 the families with an Advanced SIMD implementation choose it (a
// NEON entry in the wrong slot of its table would leave the family scalar).
TEST_F(IntrospectionTest, NeonFamiliesChooseNeonOnAarch64) {
#if !LUMOCONV2_ARCH_ARM64
  GTEST_SKIP() << "no NEON implementations in this build";
#else
  // The "all" limit below would lift the suite's own mask, so a run without the NEON bit has to
  // stop here.
  if (!(test::SuiteImplementationLimit() & kImplNeon)) GTEST_SKIP() << "NEON masked off for this run";
  ASSERT_TRUE(LimitImplementations("all"));
  // Compared with strcmp, so the spelling must match the family table exactly.
  const char* const neonFamilies[] = {
      "RGB to YV12",    "YV12 to RGB32",   "YV12 to RGB565",   "YUY2 to YV12",       "YV12 to UYVY",
      "RGB24 to RGB32", "frame YUV to RGB", "frame RGB to YUV", "box blur",          "curve overlay",
      "burn screen",    "tone ramp",       "overlay blend",    "scaler, 1 byte per pixel",
      "scaler, 3 bytes per pixel",         "scaler, 4 bytes per pixel", "plane resize", "denoiser blocks",
      "warp gather",    "warp window gather", "sketch negative", "grey sketch finish", "colour sketch finish",
      "hue colorize",   "hue colorize opaque", "overlay screen", "curve multiply",
      "denoiser spatial filter", "curve screen", "tint soft light", "tint soft darken", "soft overlay screen"};
  for (const char* name : neonFamilies) {
    // Stays null if the table has no family of this name, so a renamed family fails the test
    // instead of being passed over.
    const char* implementation = nullptr;
    for (int i = 0; i < KernelFamilyCount(); ++i)
      if (std::strcmp(KernelFamilyAt(i).family, name) == 0) implementation = KernelFamilyAt(i).implementation;
    ASSERT_NE(implementation, nullptr) << name;
    EXPECT_STREQ(implementation, "neon") << name;
  }
#endif
}

TEST(Introspection, FilterTypesFollowTheCatalogue) {
  ASSERT_EQ(FilterTypeCount(), 19);
  struct Case {
    DFS::FilterType type;
    const char* name;
    int masks;
  };
  const Case cases[] = {{DFS::FT_None, "FT_None", -1},          {DFS::FT_CurveMultiply, "FT_CurveMultiply", 1},
                        {DFS::FT_CurveOverlay, "FT_CurveOverlay", 3}, {DFS::FT_ColorSketch, "FT_ColorSketch", 2},
                        {DFS::FT_HueColorize, "FT_HueColorize", 3}, {DFS::FT_ToneRamp, "FT_ToneRamp", 1},
                        {DFS::FT_Drag, "FT_Drag", 0}};
  for (const Case& c : cases) {
    // The enum value is the index into the table, so the two orders must stay in step.
    const FilterTypeInfo info = FilterTypeAt(c.type);
    EXPECT_STREQ(info.name, c.name);
    EXPECT_EQ(info.maskCount, c.masks) << c.name;
    EXPECT_TRUE(info.available) << c.name;
  }
  EXPECT_EQ(FilterTypeAt(19).name, nullptr);
  EXPECT_EQ(FilterTypeAt(-1).name, nullptr);
  EXPECT_FALSE(FilterTypeAt(-1).available);
}

}  // namespace
}  // namespace lumoconv2
