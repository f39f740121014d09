// The lookup tables of the thirteen-bit YUV -> RGB method (BT.601 video range).
//
// Entry i of each table is a signed product scaled by 8192; a channel is
// (luma[Y] + chroma terms) >> 13 with a flooring shift. The tables are built at
// compile time (constant initialisation), so they exist before any code runs and
// are only ever read: no once-guard, no race.
#ifndef LUMOCONV2_CONVERT_YUV_TO_RGB_TABLES_H
#define LUMOCONV2_CONVERT_YUV_TO_RGB_TABLES_H

#include <cstdint>

namespace lumoconv2::yuv {

// Factors of the table method (BT.601 video range x 8192).
constexpr int32_t kTableLuma = 9535;      // per (Y - 16)
constexpr int32_t kTableUBlue = 16531;    // per (U - 128)
constexpr int32_t kTableUGreen = 3203;    // per (U - 128), subtracted
constexpr int32_t kTableVGreen = 6660;    // per (V - 128), subtracted
constexpr int32_t kTableVRed = 13074;     // per (V - 128)
constexpr int kTableShift = 13;

struct YuvToRgbTableSet {
  int32_t luma[256];      // (i - 16) * 9535
  int32_t uToBlue[256];   // (i - 128) * 16531
  int32_t uToGreen[256];  // (i - 128) * 3203
  int32_t vToGreen[256];  // (i - 128) * 6660
  int32_t vToRed[256];    // (i - 128) * 13074
};

constexpr YuvToRgbTableSet MakeYuvToRgbTables() {
  YuvToRgbTableSet t{};
  for (int i = 0; i < 256; ++i) {
    t.luma[i] = (i - 16) * kTableLuma;
    t.uToBlue[i] = (i - 128) * kTableUBlue;
    t.uToGreen[i] = (i - 128) * kTableUGreen;
    t.vToGreen[i] = (i - 128) * kTableVGreen;
    t.vToRed[i] = (i - 128) * kTableVRed;
  }
  return t;
}

// The process-wide tables (5 KB), filled before the first conversion can run.
inline constexpr YuvToRgbTableSet YuvToRgbTables = MakeYuvToRgbTables();

}  // namespace lumoconv2::yuv

#endif
