// Test entry point. Besides the gtest flags it takes --impl=scalar|sse2|ssse3|avx2|avxvnni|avx512|neon|all (or
// the LUMOCONV2_TEST_IMPL environment variable) to restrict the vector
// implementations the library may use, so the whole suite can run on the
// scalar paths alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/cpu.h"
#include "support/impl_checker.h"

namespace {

bool ParseLimit(const std::string& name, uint32_t* mask) {
  if (name == "scalar" || name == "none") *mask = 0;
  else if (name == "sse2") *mask = lumoconv2::kImplSse2;
  else if (name == "ssse3") *mask = lumoconv2::kImplSse2 | lumoconv2::kImplSsse3;
  else if (name == "avx2") *mask = lumoconv2::kImplSse2 | lumoconv2::kImplSsse3 | lumoconv2::kImplAvx2;
  else if (name == "avxvnni")
    *mask = lumoconv2::kImplSse2 | lumoconv2::kImplSsse3 | lumoconv2::kImplAvx2 | lumoconv2::kImplAvxVnni;
  else if (name == "avx512")
    *mask = lumoconv2::kImplSse2 | lumoconv2::kImplSsse3 | lumoconv2::kImplAvx2 | lumoconv2::kImplAvxVnni |
            lumoconv2::kImplAvx512;
  else if (name == "neon") *mask = lumoconv2::kImplNeon;
  else if (name == "all") *mask = lumoconv2::kImplAll;
  else return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string limit = "all";
  if (const char* env = std::getenv("LUMOCONV2_TEST_IMPL")) limit = env;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--impl=", 7) == 0) limit = argv[i] + 7;
  }
  uint32_t mask = 0;
  if (!ParseLimit(limit, &mask)) {
    std::fprintf(stderr, "unknown implementation limit '%s' (scalar, sse2, ssse3, avx2, avxvnni, avx512, neon or all)\n", limit.c_str());
    return 2;
  }
  lumoconv2::test::SetSuiteImplementationLimit(mask);
  return RUN_ALL_TESTS();
}
