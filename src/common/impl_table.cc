/*
 * Maps an Isa slot to a static lowercase name.
 */
#include "common/impl_table.h"

namespace lumoconv2 {

const char* IsaName(Isa isa) {
  switch (isa) {
    case Isa::kSse2: return "sse2";
    case Isa::kSsse3: return "ssse3";
    case Isa::kAvx2: return "avx2";
    case Isa::kAvxVnni: return "avxvnni";
    case Isa::kAvx512: return "avx512";
    case Isa::kNeon: return "neon";
    // Takes kScalar and values outside the enumeration, so the result is never null.
    default: return "scalar";
  }
}

}  // namespace lumoconv2
