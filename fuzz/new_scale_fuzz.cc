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
  FuzzSetup setup(in);
  const uint8_t kind = in.Byte();
  if (kind < 8) {
    // A size that rounds to no pixel next to a huge one: refused before the
    // tables of the huge one are allocated.
    const unsigned huge = 1u << in.Range(20, 31), tiny = in.Range(0, 3);
    unsigned sizes[4] = {64, 64, 64, 64};
    sizes[in.Range(0, 3)] = huge;
    sizes[in.Range(0, 3)] = tiny;
    CNewScale scaler;
    if (scaler.Init(sizes[0], sizes[1], sizes[2], sizes[3], 1 + 3 * (kind & 1))) __builtin_trap();
    return 0;
  }
  const bool halfSize = kind < 24;  // aim at the direct half-size path now and then
  unsigned W = 0, H = 0, DW = 0, DH = 0;
  if (kind & 1) {  // wide rows: several column chunks and narrower bands
    int w = 0, h = 0;
    in.Size(0, 2600, 400, 1 << 14, &w, &h);
    W = w, H = h;
    in.Size(0, 2600, 400, 1 << 14, &w, &h);
    DW = w, DH = h;
  } else {
    W = in.Range(0, 400), H = in.Range(0, 400), DW = in.Range(0, 400), DH = in.Range(0, 400);
  }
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
