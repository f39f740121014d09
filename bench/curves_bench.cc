// The curve-graded looks (types 2, 4, 5, 7, 8, 9) at 1920x1080 per variant
// level, masks already fitted, next to a per-channel table look-up of the same
// frame by libyuv (rows: LUMOCONV2_LOOK_ROWS, with an SSSE3 row where the look
// has that implementation and an AVX2 row where it has an AVX-512 one).
#include "bench_util.h"
#include "engine/curve_looks.h"

namespace lumoconv2::bench {
namespace {

LUMOCONV2_LOOK_ROWS_SSSE3(FT_CurveOverlay_1080p, CurveOverlay, nullptr, 2);
LUMOCONV2_LOOK_ROWS(FT_TintScreen_1080p, TintScreen, nullptr, 2);
LUMOCONV2_LOOK_ROWS_SSSE3(FT_FadeScreen_1080p, FadeScreen, nullptr, 3);
LUMOCONV2_LOOK_ROWS(FT_ScreenCurve_1080p, ScreenCurve, nullptr, 1);
LUMOCONV2_LOOK_ROWS_SSSE3(FT_CurveDarken_1080p, CurveDarken, nullptr, 2);
LUMOCONV2_LOOK_ROWS(FT_BurnScreen_1080p, BurnScreen, nullptr, 2);
LUMOCONV2_LOOK_ROW_AVX2(FT_BurnScreen_1080p, BurnScreen, nullptr, 2);

}  // namespace
}  // namespace lumoconv2::bench
