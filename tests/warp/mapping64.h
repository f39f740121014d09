// Output pixel -> source pixel of the three warps on a 64 x 64 frame
// (cx = cy = 32, R = 32), shared by the warp and the engine tests.
#ifndef LUMOCONV2_TESTS_WARP_MAPPING64_H
#define LUMOCONV2_TESTS_WARP_MAPPING64_H

namespace lumoconv2::test {

struct Point {
  int x, y;
};
struct MappingCase {
  Point out, fishEye, pinch, drag;
};

inline const MappingCase kMapping64[] = {
    {{32, 32}, {32, 32}, {36, 36}, {32, 32}}, {{33, 32}, {32, 32}, {35, 35}, {32, 32}},
    {{40, 32}, {35, 32}, {48, 34}, {37, 32}}, {{48, 32}, {41, 33}, {54, 33}, {43, 32}},
    {{56, 32}, {50, 33}, {59, 33}, {50, 32}}, {{32, 40}, {32, 35}, {34, 48}, {32, 35}},
    {{24, 24}, {30, 30}, {19, 19}, {27, 29}}, {{10, 10}, {12, 12}, {11, 11}, {17, 17}},
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}},         {{63, 32}, {63, 32}, {63, 33}, {62, 32}},
};

}  // namespace lumoconv2::test

#endif
