#include "background/overlay_blend.h"

#include "common/cpu.h"

namespace lumoconv2 {

void BlendOverlayRow_c(uint8_t* frame, const uint8_t* overlay, int width) {
  for (int x = 0; x < width; ++x, frame += 4, overlay += 4) BlendOverlayPixel(frame, overlay);
}

BlendOverlayRowFn ChooseBlendOverlayRow() {
#if LUMOCONV2_ARCH_X86
  if (UseAvx2()) return BlendOverlayRow_avx2;
  if (UseSse2()) return BlendOverlayRow_sse2;
#endif
  return BlendOverlayRow_c;
}

}  // namespace lumoconv2
