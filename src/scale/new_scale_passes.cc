#include "scale/new_scale_passes.h"

#include <cstring>

namespace lumoconv2 {

namespace {

// A second tap past the last padded row (possible when the unrounded size
// exceeds the rounded one by 3) reads the last padded row instead.
inline uint32_t SecondTap(uint32_t n, unsigned rounded) {
  return n + 1 > rounded + 2 ? rounded + 2 : n + 1;
}

inline uint8_t Blend(uint8_t p, uint8_t q, uint16_t a, uint16_t b) {
  // Each product fits 16 bits (255 * 64); the sum of both never exceeds 255 << 6.
  const int v = (static_cast<int>(static_cast<int16_t>(p * a)) + static_cast<int16_t>(q * b)) >> 6;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

template <int B>
void Passes(const ScalePassGeometry& g, uint8_t* dst) {
  const std::size_t rowBytes = std::size_t{g.srcWidth} * B;
  uint8_t* work = g.work;
  std::memcpy(work, work + rowBytes, rowBytes);
  std::memcpy(work + (g.srcHeight + 1) * rowBytes, work + g.srcHeight * rowBytes, rowBytes);
  std::memcpy(work + (g.srcHeight + 2) * rowBytes, work + g.srcHeight * rowBytes, rowBytes);

  const std::size_t tempRow = std::size_t{g.dstHeight} * B;
  for (unsigned i = 0; i < g.dstHeight; ++i) {
    const uint16_t a = g.vertWeight[i * 4], b = g.vertWeight[i * 4 + 1];
    const uint32_t n = g.vertIndex[i];
    const uint8_t* r0 = work + n * rowBytes;
    const uint8_t* r1 = work + SecondTap(n, g.srcHeight) * rowBytes;
    for (unsigned x = 0; x < g.srcWidth; ++x)
      for (int c = 0; c < B; ++c)
        g.temp[(x + 1) * tempRow + i * B + c] = Blend(r0[x * B + c], r1[x * B + c], a, b);
  }

  uint8_t* temp = g.temp;
  std::memcpy(temp, temp + tempRow, tempRow);
  std::memcpy(temp + (g.srcWidth + 1) * tempRow, temp + g.srcWidth * tempRow, tempRow);
  std::memcpy(temp + (g.srcWidth + 2) * tempRow, temp + g.srcWidth * tempRow, tempRow);

  for (unsigned j = 0; j < g.dstWidth; ++j) {
    const uint16_t a = g.horzWeight[j * 4], b = g.horzWeight[j * 4 + 1];
    const uint32_t n = g.horzIndex[j];
    const uint8_t* c0 = temp + n * tempRow;
    const uint8_t* c1 = temp + SecondTap(n, g.srcWidth) * tempRow;
    for (unsigned i = 0; i < g.dstHeight; ++i)
      for (int c = 0; c < B; ++c)
        dst[(std::size_t{i} * g.dstWidth + j) * B + c] = Blend(c0[i * B + c], c1[i * B + c], a, b);
  }
}

}  // namespace

void RunScalePasses_c(const ScalePassGeometry& g, int bytesPerPixel, uint8_t* dst) {
  switch (bytesPerPixel) {
    case 1: Passes<1>(g, dst); break;
    case 3: Passes<3>(g, dst); break;
    default: Passes<4>(g, dst); break;
  }
}

void RunScalePasses(const ScalePassGeometry& g, int bytesPerPixel, uint8_t* dst) {
  RunScalePasses_c(g, bytesPerPixel, dst);
}

void HalveDirect80x60(const uint8_t* src, uint8_t* dst, unsigned rows) {
  for (unsigned k = 0; k < rows; ++k) {
    const uint8_t* s0 = src + 2 * k * 80;
    const uint8_t* s1 = s0 + 80;
    for (unsigned j = 0; j < 40; ++j)
      dst[k * 40 + j] = static_cast<uint8_t>((s0[2 * j] + s0[2 * j + 1] + s1[2 * j] + s1[2 * j + 1]) >> 2);
  }
}

}  // namespace lumoconv2
