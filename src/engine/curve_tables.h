// Constant tone curves of the curve-graded looks (filter types 2, 4, 5, 7, 8, 9).
#ifndef LUMOCONV2_ENGINE_CURVE_TABLES_H
#define LUMOCONV2_ENGINE_CURVE_TABLES_H

#include <cstdint>

namespace lumoconv2 {

// One curve per colour byte, in frame byte order.
struct ChannelCurves {
  uint8_t blue[256];
  uint8_t green[256];
  uint8_t red[256];
};

extern const ChannelCurves kCurveOverlayCurves;  // type 2
extern const ChannelCurves kTintScreenCurves;    // type 4
extern const uint8_t kFadeScreenCurve[256];      // type 5, all three channels
extern const ChannelCurves kScreenCurveCurves;   // type 7
extern const uint8_t kCurveDarkenCurve[256];     // type 8, all three channels
extern const ChannelCurves kBurnScreenCurves;    // type 9

}  // namespace lumoconv2

#endif
