// Reciprocal table shared by the dodge and burn looks: r[0] = 0 and
// r[k] = 65535 / k (integer division) for k = 1..255.
#ifndef LUMOCONV2_ENGINE_RECIPROCAL_TABLE_H
#define LUMOCONV2_ENGINE_RECIPROCAL_TABLE_H

#include <cstdint>

#include "common/isa_namespace.h"

namespace lumoconv2 {

struct ReciprocalTableData {
  uint16_t r[256]{};
  constexpr ReciprocalTableData() {
    for (int k = 1; k < 256; ++k) r[k] = static_cast<uint16_t>(65535 / k);
  }
};
inline constexpr ReciprocalTableData kReciprocalTableData{};

LUMOCONV2_ISA_BEGIN
inline const uint16_t* ReciprocalTable() { return kReciprocalTableData.r; }
LUMOCONV2_ISA_END

}  // namespace lumoconv2

#endif
