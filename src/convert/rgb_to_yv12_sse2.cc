#include "common/cpu.h"
#include "convert/rgb_to_yv12.h"
namespace lumoconv2 {
RgbToYv12RowFn RgbToYv12Row_sse2(RgbFormat) { return nullptr; }
}
