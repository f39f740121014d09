/*
 * Supplies the suite's seed and fills buffers in a shape that the generator picks, so equal
 * generator states give equal bytes.
 */
#include "support/random.h"

#include <cstdlib>

namespace lumoconv2::test {

uint64_t TestSeed() {
  // Base 0 accepts decimal, hexadecimal with 0x, and octal with a leading 0.
  if (const char* s = std::getenv("LUMOCONV2_TEST_SEED")) return std::strtoull(s, nullptr, 0);
  return 0x5EED1234ull;
}

void FillPattern(Rng& rng, uint8_t* data, std::size_t n) {
  switch (rng.Uniform(0, 7)) {
    case 0:
      for (std::size_t i = 0; i < n; ++i) data[i] = 0;
      break;
    case 1:
      for (std::size_t i = 0; i < n; ++i) data[i] = 255;
      break;
    case 2:
      for (std::size_t i = 0; i < n; ++i) data[i] = (i & 1) ? 255 : 0;
      break;
    case 3: {
      const int level = rng.Uniform(0, 255);
      for (std::size_t i = 0; i < n; ++i) {
        const int v = level + rng.Uniform(-3, 3);
        data[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
      break;
    }
    // Draws 4 to 7 land here, so about half of the buffers are noise.
    default:
      for (std::size_t i = 0; i < n; ++i) data[i] = rng.Byte();
      break;
  }
}

std::vector<uint8_t> RandomBytes(Rng& rng, std::size_t n) {
  std::vector<uint8_t> v(n);
  FillPattern(rng, v.data(), n);
  return v;
}

}  // namespace lumoconv2::test
