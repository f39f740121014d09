// The choice rule of the implementation tables: ascending ISA order, each x86
// slot needing the narrower ones, empty slots skipped, and the chain of
// narrower implementations that finish what a vector kernel leaves.
#include "common/impl_table.h"

#include <gtest/gtest.h>

#include <string>

namespace lumoconv2 {
namespace {

// Names stand in for the functions: the rule only compares and copies slots.
using Table = ImplTable<const char*>;
// The base x86 set leaves out AVX-VNNI and AVX-512, so a case that wants either of them has to add
// its bit by name.
constexpr uint32_t kX86 = kImplSse2 | kImplSsse3 | kImplAvx2;

// Joins the chain's names with single spaces in the order ChooseChain returns them, widest first,
// so that one string comparison checks length, order and content together. An active set of 0
// still gives "c", because the scalar slot needs no bit.
std::string ChainOf(const Table& t, uint32_t active) {
  const ImplChain<const char*> chain = ChooseChain(t, active);
  std::string s;
  for (int k = 0; k < chain.count; ++k) s += std::string(k ? " " : "") + chain.fn[k];
  return s;
}

TEST(ImplTable, ChoosesTheWidestAllowedFilledSlot) {
  // A table may leave out slots it has no code for, or hold nullptr in them. The wrapped entries
  // mark the optional slots, so {"c", "sse2", "avx2", "neon"} has an AVX2 slot in third place and
  // no SSSE3 slot at all.
  const Table full = {"c", "sse2", Ssse3Entry("ssse3"), "avx2", "neon"};
  const Table noSsse3 = {"c", "sse2", "avx2", "neon"};
  const Table noAvx2 = {"c", "sse2"};
  const Table noSse2 = {"c", nullptr, "avx2"};
  const Table ssse3Only = {"c", nullptr, Ssse3Entry("ssse3"), nullptr, nullptr};
  const Table six = {"c", "sse2", Ssse3Entry("ssse3"), "avx2", AvxVnniEntry("avxvnni"), "neon"};
  const Table vnni = {"c", "sse2", "avx2", AvxVnniEntry("avxvnni"), nullptr};
  const Table vnniOnly = {"c", nullptr, nullptr, AvxVnniEntry("avxvnni"), nullptr};
  const Table seven = {"c", "sse2", Ssse3Entry("ssse3"), "avx2", AvxVnniEntry("avxvnni"), Avx512Entry("avx512"), "neon"};
  const Table wide = {"c", "sse2", Ssse3Entry("ssse3"), "avx2", Avx512Entry("avx512"), nullptr};
  const Table wideVnni = {"c", "sse2", "avx2", AvxVnniEntry("avxvnni"), Avx512Entry("avx512"), nullptr};
  const Table wideOnly = {"c", nullptr, nullptr, Avx512Entry("avx512"), nullptr};
  // AVX-VNNI is deliberately absent here, since a processor can have AVX-512 without it. The cases
  // that want both add the second bit.
  constexpr uint32_t kAvx512 = kX86 | kImplAvx512;
  struct Case {
    const Table* table;
    uint32_t active;
    const char* chosen;
    const char* chain;
  };
  // What a slot needs is the narrower active bits, not filled narrower slots. With SSE2 and AVX2
  // active but not SSSE3, the full table falls back to "sse2". With all three active, noSse2 still
  // gives "avx2 c", although its SSE2 slot is empty. The chain obeys the same rule at each step,
  // so its first name has to equal the chosen one.
  const Case cases[] = {
      {&full, 0, "c", "c"},
      {&full, kImplSse2, "sse2", "sse2 c"},
      {&full, kImplSsse3, "c", "c"},              // SSSE3 bodies may finish with SSE2 code
      {&full, kImplSse2 | kImplAvx2, "sse2", "sse2 c"},  // AVX2 bodies may use SSSE3 code
      {&full, kImplSse2 | kImplSsse3, "ssse3", "ssse3 sse2 c"},
      {&full, kX86, "avx2", "avx2 ssse3 sse2 c"},
      {&full, kImplAll & ~kImplNeon, "avx2", "avx2 ssse3 sse2 c"},
      {&full, kImplNeon, "neon", "neon c"},
      {&noSsse3, kImplSse2 | kImplSsse3, "sse2", "sse2 c"},
      {&noSsse3, kX86, "avx2", "avx2 sse2 c"},
      {&noAvx2, kX86, "sse2", "sse2 c"},
      {&noSse2, kImplSse2, "c", "c"},
      {&noSse2, kX86, "avx2", "avx2 c"},
      {&ssse3Only, kImplSse2, "c", "c"},
      {&ssse3Only, kX86, "ssse3", "ssse3 c"},
      {&full, kX86 | kImplAvxVnni, "avx2", "avx2 ssse3 sse2 c"},
      {&six, kX86, "avx2", "avx2 ssse3 sse2 c"},
      {&six, kX86 | kImplAvxVnni, "avxvnni", "avxvnni avx2 ssse3 sse2 c"},
      {&six, kImplAll & ~kImplNeon, "avxvnni", "avxvnni avx2 ssse3 sse2 c"},
      {&six, (kX86 & ~kImplAvx2) | kImplAvxVnni, "ssse3", "ssse3 sse2 c"},  // AVX-VNNI bodies may use AVX2 code
      {&six, kImplNeon, "neon", "neon c"},
      {&vnni, kX86 | kImplAvxVnni, "avxvnni", "avxvnni avx2 sse2 c"},
      {&vnni, kImplSse2 | kImplAvx2 | kImplAvxVnni, "sse2", "sse2 c"},
      {&vnniOnly, kX86, "c", "c"},
      {&vnniOnly, kX86 | kImplAvxVnni, "avxvnni", "avxvnni c"},
      {&seven, kX86 | kImplAvxVnni, "avxvnni", "avxvnni avx2 ssse3 sse2 c"},
      {&seven, kAvx512 | kImplAvxVnni, "avx512", "avx512 avxvnni avx2 ssse3 sse2 c"},
      {&seven, kAvx512, "avx512", "avx512 avx2 ssse3 sse2 c"},  // AVX-512 does not imply AVX-VNNI
      {&seven, kImplAll & ~kImplNeon, "avx512", "avx512 avxvnni avx2 ssse3 sse2 c"},
      {&seven, (kAvx512 | kImplAvxVnni) & ~kImplAvx2, "ssse3", "ssse3 sse2 c"},  // AVX-512 bodies may use AVX2 code
      {&seven, kImplNeon, "neon", "neon c"},
      {&full, kAvx512, "avx2", "avx2 ssse3 sse2 c"},
      {&wide, kAvx512, "avx512", "avx512 avx2 ssse3 sse2 c"},
      {&wide, kX86, "avx2", "avx2 ssse3 sse2 c"},
      {&wideVnni, kAvx512 | kImplAvxVnni, "avx512", "avx512 avxvnni avx2 sse2 c"},
      {&wideVnni, kAvx512, "avx512", "avx512 avx2 sse2 c"},
      {&wideOnly, kX86 | kImplAvxVnni, "c", "c"},
      {&wideOnly, kAvx512, "avx512", "avx512 c"},
  };
  // Choose and ChooseChain are checked against the same row, so the two cannot drift apart.
  // EXPECT_STREQ compares the text of the C strings, where EXPECT_EQ would compare pointers. A
  // failure prints the active bits as a decimal number and does not name the table.
  for (const Case& c : cases) {
    EXPECT_STREQ(Choose(*c.table, c.active), c.chosen) << "active " << c.active;
    EXPECT_EQ(ChainOf(*c.table, c.active), c.chain) << "active " << c.active;
  }
}

}  // namespace
}  // namespace lumoconv2
