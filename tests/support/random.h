// Seeded random inputs for tests: a small fast generator and frame helpers.
#ifndef LUMOCONV2_TESTS_SUPPORT_RANDOM_H
#define LUMOCONV2_TESTS_SUPPORT_RANDOM_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumoconv2::test {

// SplitMix64: deterministic for a seed, so a failing case is reproducible.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed), seed_(seed) {}
  uint64_t seed() const { return seed_; }
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi] (inclusive).
  int Uniform(int lo, int hi) {
    return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1));
  }
  uint8_t Byte() { return static_cast<uint8_t>(Next()); }
  bool Coin() { return (Next() & 1) != 0; }

 private:
  uint64_t state_;
  uint64_t seed_;
};

// Seed for a test: fixed unless LUMOCONV2_TEST_SEED is set, so CI is stable and a
// developer can explore other seeds.
uint64_t TestSeed();

// Random contents in one of several shapes: uniform noise, all 0, all 255,
// alternating 0/255, or a narrow band around a random level (to hit rounding).
void FillPattern(Rng& rng, uint8_t* data, std::size_t n);
std::vector<uint8_t> RandomBytes(Rng& rng, std::size_t n);

}  // namespace lumoconv2::test

#endif
