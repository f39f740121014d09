// Packed RGB to YV12: dispatch and the exported functions.
#include "convert/rgb_to_yv12.h"

#include "common/cpu.h"
#include "convert/convert_common.h"
#include "lumoconv2/convert.h"

namespace lumoconv2 {

namespace {

// Converts packed RGB images of seven formats to YV12 planes. Each exported function fixes a
// format and passes the active implementation mask to one shared driver. The driver looks up the
// format's pixel size and width rule, resolves a chain of row kernels, and runs that chain on each
// pair of rows, every kernel taking over at the block where the previous one stopped.
struct FormatInfo {
  RgbToYv12RowFn scalar;
  int bytesPerPixel;
  bool width16;  // processed width W16 (else W2)
};

FormatInfo Info(RgbFormat f) {
  switch (f) {
    case RgbFormat::kRgb24: return {RgbToYv12Row_c<RgbFormat::kRgb24>, 3, true};
    case RgbFormat::kRgb32: return {RgbToYv12Row_c<RgbFormat::kRgb32>, 4, true};
    case RgbFormat::kAbgr: return {RgbToYv12Row_c<RgbFormat::kAbgr>, 4, false};
    case RgbFormat::kArgb: return {RgbToYv12Row_c<RgbFormat::kArgb>, 4, false};
    case RgbFormat::kRgba: return {RgbToYv12Row_c<RgbFormat::kRgba>, 4, false};
    case RgbFormat::kRgb555: return {RgbToYv12Row_c<RgbFormat::kRgb555>, 2, false};
    // Leaves the switch for the shared return below, so a value outside the enum is also treated
    // as RGB565 and the function returns on every path.
    case RgbFormat::kRgb565: break;
  }
  return {RgbToYv12Row_c<RgbFormat::kRgb565>, 2, false};
}

}  // namespace

// Gives the scalar kernels the same format-to-kernel signature as the vector selectors, so both
// fit in one table.
RgbToYv12RowFn RgbToYv12RowFor_c(RgbFormat format) { return Info(format).scalar; }

const ImplTable<RgbToYv12RowFor> kRgbToYv12RowImpls = {
    RgbToYv12RowFor_c,
    LUMOCONV2_IMPL_SSE2(RgbToYv12RowFor_sse2),
    LUMOCONV2_IMPL_AVX2(RgbToYv12RowFor_avx2),
    LUMOCONV2_IMPL_AVX512(RgbToYv12RowFor_avx512),
    LUMOCONV2_IMPL_NEON(RgbToYv12RowFor_neon),
};

void ConvertRgbToYv12(RgbFormat format, const uint8_t* packed, int32_t packedStride, uint8_t* y,
                      uint8_t* u, uint8_t* v, int32_t yStride, int32_t uvStride, int32_t width,
                      int32_t height, int32_t flip, uint32_t implMask) {
  const FormatInfo info = Info(format);
  if (!Yv12CallConverts(packed, y, u, v, width, height, info.width16)) return;
  const int64_t blocks = RoundedWidth(width, info.width16 ? 16 : 2) / 2;
  // The chosen kernel first, then narrower ones on the blocks it leaves.
  const ImplChain<RgbToYv12RowFor> chain = ChooseChain(kRgbToYv12RowImpls, implMask);
  // Sized to the chain's capacity; only the first chain.count entries are set, and they are looked
  // up once here rather than for every row pair.
  RgbToYv12RowFn kernels[sizeof chain.fn / sizeof chain.fn[0]];
  for (int k = 0; k < chain.count; ++k) kernels[k] = chain.fn[k](format);
  // Source bytes per block in one row, a block being two pixels wide: 6 for RGB24, 8 for the
  // 32-bit formats, 4 for the 16-bit words.
  const int bpp2 = 2 * info.bytesPerPixel;
  ForEachRowPair(packed, packedStride, y, u, v, yStride, uvStride, width, height, flip,
                 [&](const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* ur,
                     uint8_t* vr) {
                   // Counts blocks, not pixels, and restarts for each row pair. With RGB24 and
                   // done = 8, the next kernel starts 48 bytes into the source rows, 16 into the
                   // luma rows and 8 into the chroma rows.
                   int64_t done = 0;
                   for (int k = 0; k < chain.count && done != blocks; ++k)
                     done += kernels[k](s0 + done * bpp2, s1 + done * bpp2, y0 + 2 * done, y1 + 2 * done,
                                        ur + done, vr + done, blocks - done);
                 });
}

}  // namespace lumoconv2

using lumoconv2::RgbFormat;

#define LUMOCONV2_RGB_TO_YV12(name, format)                                                       \
  extern "C" void name(const uint8_t* packed, int32_t packedStride, uint8_t* planeY,              \
                       uint8_t* planeU, uint8_t* planeV, int32_t yStride, int32_t uvStride,       \
                       int32_t width, int32_t height, int32_t flip) {                             \
    lumoconv2::ConvertRgbToYv12(format, packed, packedStride, planeY, planeU, planeV, yStride,    \
                                uvStride, width, height, flip, lumoconv2::ActiveImplementations()); \
  }

LUMOCONV2_RGB_TO_YV12(RGB24ToYV12, RgbFormat::kRgb24)
LUMOCONV2_RGB_TO_YV12(RGB32ToYV12, RgbFormat::kRgb32)
LUMOCONV2_RGB_TO_YV12(ABGRToYV12, RgbFormat::kAbgr)
LUMOCONV2_RGB_TO_YV12(ARGBToYV12, RgbFormat::kArgb)
LUMOCONV2_RGB_TO_YV12(RGBAToYV12, RgbFormat::kRgba)
LUMOCONV2_RGB_TO_YV12(RGB555ToYV12, RgbFormat::kRgb555)
LUMOCONV2_RGB_TO_YV12(RGB565ToYV12, RgbFormat::kRgb565)
