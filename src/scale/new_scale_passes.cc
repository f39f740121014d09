#include "scale/new_scale_passes.h"

#include <cstring>

#include "common/cpu.h"

namespace lumoconv2 {

namespace {

// Pixels per tile edge along the long side; the short side is 4 (the rounding
// unit of every size), so tiles cover the images exactly.
constexpr unsigned kTileRun = 64;

// One line of blends: out[t] = BlendTaps(p[t], q[t], a, b); contiguous, so the
// compiler vectorises it for every pixel size.
void BlendLine(const uint8_t* p, const uint8_t* q, uint16_t a, uint16_t b, uint8_t* out, std::size_t n) {
  for (std::size_t t = 0; t < n; ++t) out[t] = BlendTaps(p[t], q[t], a, b);
}

// Both passes share one shape: 4 output lines (destination rows for the
// vertical pass, destination columns for the horizontal one), each blending two
// padded input lines, are computed over a run of positions and written back
// transposed, 4 pixels of B bytes side by side per position.
template <int B>
void Passes(const ScalePassGeometry& g, uint8_t* dst) {
  const std::size_t rowBytes = std::size_t{g.srcWidth} * B;
  const std::size_t tempRow = std::size_t{g.dstHeight} * B;
  uint8_t tile[4][kTileRun * B];

  PadScaleLines(g.work, rowBytes, g.srcHeight);
  for (unsigned i0 = 0; i0 < g.dstHeight; i0 += 4) {
    for (unsigned x0 = 0; x0 < g.srcWidth; x0 += kTileRun) {
      const unsigned run = g.srcWidth - x0 < kTileRun ? g.srcWidth - x0 : kTileRun;
      for (unsigned k = 0; k < 4; ++k) {
        const unsigned i = i0 + k;
        const uint32_t n = g.vertIndex[i];
        const uint8_t* r0 = g.work + PaddedTap(n, g.srcHeight) * rowBytes + std::size_t{x0} * B;
        const uint8_t* r1 = g.work + PaddedTap(n + 1ull, g.srcHeight) * rowBytes + std::size_t{x0} * B;
        BlendLine(r0, r1, g.vertWeight[i * 4], g.vertWeight[i * 4 + 1], tile[k], std::size_t{run} * B);
      }
      // Source column x goes to intermediate row x + 1, destination rows i0..i0+3.
      for (unsigned x = 0; x < run; ++x) {
        uint8_t* out = g.temp + (std::size_t{x0} + x + 1) * tempRow + std::size_t{i0} * B;
        for (unsigned k = 0; k < 4; ++k) std::memcpy(out + k * B, &tile[k][x * B], B);
      }
    }
  }

  PadScaleLines(g.temp, tempRow, g.srcWidth);
  const std::size_t dstRow = std::size_t{g.dstWidth} * B;
  for (unsigned j0 = 0; j0 < g.dstWidth; j0 += 4) {
    for (unsigned i0 = 0; i0 < g.dstHeight; i0 += kTileRun) {
      const unsigned run = g.dstHeight - i0 < kTileRun ? g.dstHeight - i0 : kTileRun;
      for (unsigned k = 0; k < 4; ++k) {
        const unsigned j = j0 + k;
        const uint32_t n = g.horzIndex[j];
        const uint8_t* c0 = g.temp + PaddedTap(n, g.srcWidth) * tempRow + std::size_t{i0} * B;
        const uint8_t* c1 = g.temp + PaddedTap(n + 1ull, g.srcWidth) * tempRow + std::size_t{i0} * B;
        BlendLine(c0, c1, g.horzWeight[j * 4], g.horzWeight[j * 4 + 1], tile[k], std::size_t{run} * B);
      }
      // Destination row i, columns j0..j0+3.
      for (unsigned i = 0; i < run; ++i) {
        uint8_t* out = dst + (std::size_t{i0} + i) * dstRow + std::size_t{j0} * B;
        for (unsigned k = 0; k < 4; ++k) std::memcpy(out + k * B, &tile[k][i * B], B);
      }
    }
  }
}

}  // namespace

void PadScaleLines(uint8_t* base, std::size_t lineBytes, unsigned rounded) {
  std::memcpy(base, base + lineBytes, lineBytes);
  std::memcpy(base + (std::size_t{rounded} + 1) * lineBytes, base + std::size_t{rounded} * lineBytes, lineBytes);
  std::memcpy(base + (std::size_t{rounded} + 2) * lineBytes, base + std::size_t{rounded} * lineBytes, lineBytes);
}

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
