// Reciprocal table shared by the dodge and burn looks: r[0] = 0 and
// r[k] = 65535 / k (integer division) for k = 1..255.
#ifndef LUMOCONV2_ENGINE_RECIPROCAL_TABLE_H
#define LUMOCONV2_ENGINE_RECIPROCAL_TABLE_H

#include <array>
#include <cstdint>

namespace lumoconv2 {

struct ReciprocalTableData {
  std::array<uint16_t, 256> r{};
  constexpr ReciprocalTableData() {
    for (int k = 1; k < 256; ++k) r[k] = static_cast<uint16_t>(65535 / k);
  }
};
inline constexpr ReciprocalTableData kReciprocalTableData{};

inline const uint16_t* ReciprocalTable() { return kReciprocalTableData.r.data(); }

}  // namespace lumoconv2

#endif
