// CNewScale on random geometry, pixel size, stride and contents. Buffers are
// sized exactly as the interface documents (source: H' rows of the stride when
// it exceeds W' * B, else H' * W' * B bytes; destination: DH' * DW' * B bytes,
// or 40 bytes per row the half-size path writes), so ASan sees any overrun.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz_input.h"
#include "lumoconv2/new_scale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const bool halfSize = in.Byte() < 16;  // aim at the direct half-size path now and then
  unsigned W = in.Range(0, 400), H = in.Range(0, 400), DW = in.Range(0, 400), DH = in.Range(0, 400);
  unsigned bpp = in.Byte();
  if (halfSize) {
    W = 80 + in.Range(0, 3), H = 60 + in.Range(0, 3), DW = 40 + in.Range(0, 3), DH = 28 + in.Range(0, 3);
    bpp = 1;
  }
  const unsigned B = bpp & 7;
  const std::size_t R = std::size_t{W & ~3u} * B;
  const unsigned stride = in.Range(0, static_cast<int>(R) + 64);
  const std::size_t srcBytes = stride > R ? std::size_t{stride} * (H & ~3u) : R * (H & ~3u);
  const bool direct = B == 1 && stride <= R && (W & ~3u) == 80 && (H & ~3u) == 60 && (DW & ~3u) == 40 &&
                      (DH & ~3u) == 28;
  const std::size_t dstBytes = direct ? std::size_t{40} * (DH < 30 ? DH : 30)
                                      : std::size_t{DW & ~3u} * (DH & ~3u) * B;
  std::unique_ptr<uint8_t[]> src(new uint8_t[srcBytes]);
  std::unique_ptr<uint8_t[]> dst(new uint8_t[dstBytes]);
  in.Fill(src.get(), srcBytes);

  CNewScale scaler;
  if (!scaler.Init(W, H, DW, DH, bpp)) return 0;
  scaler.Scale(src.get(), stride, dst.get());
  // The passes on the loaded copy; those of another pixel size must refuse.
  const std::size_t passBytes = std::size_t{DW & ~3u} * (DH & ~3u) * B;
  std::unique_ptr<uint8_t[]> again(new uint8_t[passBytes]);
  if (B == 1) scaler.ScaleI(again.get());
  if (B == 3) scaler.ScaleIII(again.get());
  if (B == 4) scaler.ScaleIV(again.get());
  if (B != 1 && scaler.ScaleI(again.get())) __builtin_trap();
  if (B != 4 && scaler.ScaleIV(again.get())) __builtin_trap();
  return 0;
}
