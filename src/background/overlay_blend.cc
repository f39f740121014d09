/*
 * Blends overlay rows pixel by pixel and lists the kernels from which CVideoBgMgr::Initial
 * chooses.
 */
#include "background/overlay_blend.h"

namespace lumoconv2 {

void BlendOverlayRow_c(uint8_t* frame, const uint8_t* overlay, int width) {
  for (int x = 0; x < width; ++x, frame += 4, overlay += 4) BlendOverlayPixel(frame, overlay);
}

// Entries go by position; this form leaves the SSSE3, AVX-VNNI and AVX-512 slots null.
const ImplTable<BlendOverlayRowFn> kBlendOverlayRowImpls = {
    BlendOverlayRow_c,
    LUMOCONV2_IMPL_SSE2(BlendOverlayRow_sse2),
    LUMOCONV2_IMPL_AVX2(BlendOverlayRow_avx2),
    LUMOCONV2_IMPL_NEON(BlendOverlayRow_neon),
};

}  // namespace lumoconv2
