// Three per-channel byte maps regrouped for word-wise look-ups of RGB32 pixels:
// blue and green together through one 65536-entry table indexed by the low 16
// bits of the little-endian pixel, red through a table of pre-shifted words.
// Two look-ups per pixel instead of three; 129 KiB, built once per map set.
#ifndef LUMOCONV2_ENGINE_CHANNEL_WORDS_H
#define LUMOCONV2_ENGINE_CHANNEL_WORDS_H

#include <cstdint>

#include "common/isa_namespace.h"

namespace lumoconv2 {

struct ChannelWords {
  uint16_t blueGreen[65536];
  uint32_t red[256];
  uint8_t bytes[3][256];  // the byte maps of blue, green and red, for byte-wise vector look-ups
};

LUMOCONV2_ISA_BEGIN
// Blue, green and red of `pixel` mapped; the alpha byte of the result is 0.
inline uint32_t MapColour(const ChannelWords& words, uint32_t pixel) {
  return words.blueGreen[pixel & 0xffff] | words.red[(pixel >> 16) & 255];
}
LUMOCONV2_ISA_END

// Allocates and fills the words for the maps (never freed: callers keep one
// per map set for the process, in a function-local static).
const ChannelWords* NewChannelWords(const uint8_t* blue, const uint8_t* green, const uint8_t* red);

}  // namespace lumoconv2

#endif
