// Compositing of one premultiplied RGB32 overlay row over one frame row.
//
// Per pixel, with m the overlay pixel and a its alpha byte:
//   a == 0    frame pixel unchanged
//   a == 255  frame pixel = m (all four bytes)
//   otherwise each byte f = ((f * (256 - a)) >> 8) + m_byte, stored modulo 256.
// The scalar row is the model; the vector rows give identical bytes, handle
// whole vectors and leave the remainder to BlendOverlayPixel.
#ifndef LUMOCONV2_BACKGROUND_OVERLAY_BLEND_H
#define LUMOCONV2_BACKGROUND_OVERLAY_BLEND_H

#include <cstdint>
#include <cstring>

#include "common/impl_table.h"
#include "common/isa_namespace.h"

namespace lumoconv2 {

LUMOCONV2_ISA_BEGIN
inline void BlendOverlayPixel(uint8_t* f, const uint8_t* m) {
  const unsigned a = m[3];
  if (a == 0) return;
  if (a == 255) {
    std::memcpy(f, m, 4);  // one 32-bit move
    return;
  }
  const unsigned inv = 256 - a;
  for (int c = 0; c < 4; ++c) f[c] = static_cast<uint8_t>(((f[c] * inv) >> 8) + m[c]);
}
LUMOCONV2_ISA_END

using BlendOverlayRowFn = void (*)(uint8_t* frame, const uint8_t* overlay, int width);

void BlendOverlayRow_c(uint8_t* frame, const uint8_t* overlay, int width);
void BlendOverlayRow_sse2(uint8_t* frame, const uint8_t* overlay, int width);
void BlendOverlayRow_avx2(uint8_t* frame, const uint8_t* overlay, int width);
void BlendOverlayRow_neon(uint8_t* frame, const uint8_t* overlay, int width);

extern const ImplTable<BlendOverlayRowFn> kBlendOverlayRowImpls;

}  // namespace lumoconv2

#endif
