// Checks that every vector implementation of a kernel family gives the bytes of
// its scalar model, on random inputs of random sizes.
//
// The test supplies one producer: given a random generator, a size and an
// implementation mask, it builds an input from the generator, runs the kernel
// (directly with the implementation the mask names, or through code that
// dispatches on ActiveImplementations(), which the checker sets to the same
// mask) and returns the output bytes. The checker runs the producer with the
// scalar mask and with each implementation the machine has, from the same
// generator state, and compares every byte.
#ifndef LUMOCONV2_TESTS_SUPPORT_IMPL_CHECKER_H
#define LUMOCONV2_TESTS_SUPPORT_IMPL_CHECKER_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/random.h"

namespace lumoconv2::test {

struct Implementation {
  std::string name;  // "scalar", "sse2", "ssse3", "avx2", "avxvnni", "avx512", "neon"
  uint32_t mask;     // value for SetImplementationMask
};

// The scalar model first, then each vector implementation this machine (and the
// suite's --impl / LUMOCONV2_TEST_IMPL limit) allows, cumulatively (sse2, then
// sse2+ssse3, then sse2+ssse3+avx2, then those and avxvnni, then those and
// avx512), or neon on aarch64.
std::vector<Implementation> MachineImplementations();

// The implementation limit the suite runs under (all unless restricted).
uint32_t SuiteImplementationLimit();
void SetSuiteImplementationLimit(uint32_t mask);

struct CheckOptions {
  int trials = 40;
  int minWidth = 1, maxWidth = 80;
  int minHeight = 1, maxHeight = 12;
  // Widths hit on purpose before the random ones (remainders of the vector step).
  std::vector<int> sweepWidths = {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65};
};

using Producer = std::function<std::vector<uint8_t>(Rng& rng, int width, int height, uint32_t implMask)>;

// Adds a gtest failure naming family, implementation, size, seed and first
// differing byte. With bytesPerPixel > 0 the output is taken as rows of
// width * bytesPerPixel bytes and the byte is named as (row, x, channel).
void ExpectImplementationsAgree(const std::string& family, const CheckOptions& options,
                                const Producer& produce, std::size_t bytesPerPixel = 0);

}  // namespace lumoconv2::test

#endif
