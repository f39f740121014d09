/*
 * Builds the heap-allocated look-up words from three 256-entry byte maps, keeping each map both
 * packed into words and as plain bytes.
 */
#include "engine/channel_words.h"

namespace lumoconv2 {

const ChannelWords* NewChannelWords(const uint8_t* blue, const uint8_t* green, const uint8_t* red) {
  auto* w = new ChannelWords;
  // g * 256 + b equals the pixel's low 16 bits.
  for (int g = 0; g < 256; ++g)
    for (int b = 0; b < 256; ++b)
      w->blueGreen[g * 256 + b] = static_cast<uint16_t>(blue[b] | (static_cast<unsigned>(green[g]) << 8));
  for (int r = 0; r < 256; ++r) w->red[r] = static_cast<uint32_t>(red[r]) << 16;
  for (int i = 0; i < 256; ++i) {
    w->bytes[0][i] = blue[i];
    w->bytes[1][i] = green[i];
    w->bytes[2][i] = red[i];
  }
  return w;
}

}  // namespace lumoconv2
