#include "common/cpu.h"
#include "convert/rgb_to_rgb32.h"
namespace lumoconv2 {
RgbToRgb32RunFn Rgb555ToRgb32Run_sse2() { return nullptr; }
RgbToRgb32RunFn Rgb565ToRgb32Run_sse2() { return nullptr; }
RgbToRgb32RunFn Rgb24ToRgb32Run_sse2() { return nullptr; }
}
