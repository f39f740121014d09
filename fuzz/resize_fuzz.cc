// CYV12PlaneResize and CCovRGBYV12Resize on random formats, sizes (odd, zero,
// negative, past the limits) and contents. Buffers hold exactly the documented
// frame: planar w * h * 3 / 2 bytes; packed sources height rows of 3 * width
// rounded up to 4 (RGB24) or 4 * width (RGB32) bytes; packed destinations the
// scaler's packed result. Also the plane kernel on its own, with a work area
// of exactly the dw x sh intermediate, against its scalar implementation.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "lumoconv2/cov_rgb_yv12_resize.h"
#include "lumoconv2/yv12_plane_resize.h"

namespace {

int Dim(FuzzInput& in, int hi) {
  const uint8_t kind = in.Byte();
  if (kind < 8) return -static_cast<int>(in.Range(0, 8));  // zero and negative
  if (kind < 16) return in.Range(1900, 2100);              // around the destination limits
  return in.Range(1, hi);
}

std::size_t PlanarBytes(int w, int h) {
  return w > 0 && h > 0 ? static_cast<std::size_t>(w) * h * 3 / 2 : 0;
}

std::size_t PackedSource(uint32_t format, int w, int h) {
  if (w <= 0 || h <= 0) return 0;
  const std::size_t stride = format == 0 ? (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3}
                                         : static_cast<std::size_t>(w) * 4;
  return stride * h;
}

std::size_t PackedResult(uint32_t format, int w, int h) {
  if (w <= 0 || h <= 0) return 0;
  return static_cast<std::size_t>(w & ~3) * (h & ~3) * (format == 0 ? 3 : 4);
}

void FuzzResizePlane(FuzzInput& in) {
  int sw = 0, sh = 0, dw = 0, dh = 0;
  in.Size(-1, 2100, 300, 1 << 15, &sw, &sh);
  in.Size(-1, 2100, 1600, 1 << 15, &dw, &dh);
  if (in.Byte() & 1) dw = sw;  // no horizontal pass: no work area needed
  const std::size_t srcBytes = sw > 0 && sh > 0 ? static_cast<std::size_t>(sw) * sh : 0;
  const std::size_t dstBytes = dw > 0 && dh > 0 ? static_cast<std::size_t>(dw) * dh : 0;
  const std::size_t workBytes = dw != sw && dw > 0 && sh > 0 ? static_cast<std::size_t>(dw) * sh : 0;
  std::unique_ptr<uint8_t[]> src(new uint8_t[srcBytes]), work(workBytes ? new uint8_t[workBytes] : nullptr);
  std::vector<uint8_t> out(dstBytes, 0x5a), scalar(dstBytes, 0x5a);
  in.Fill(src.get(), srcBytes);
  const int done = CYV12PlaneResize::ResizePlane(src.get(), sw, sh, out.data(), dw, dh, work.get());
  const bool valid = sw > 0 && sh > 0 && dw > 0 && dh > 0 && dw <= 2000 && dh <= 1500;
  if (done != (valid ? 1 : 0)) __builtin_trap();
  lumoconv2::SetImplementationMask(0);
  CYV12PlaneResize::ResizePlane(src.get(), sw, sh, scalar.data(), dw, dh, work.get());
  if (out != scalar) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  FuzzSetup setup(in);
  if ((in.Byte() & 3) == 0) {
    FuzzResizePlane(in);
    return 0;
  }
  const uint32_t formats[] = {0, 1, 9, 15, 2, 0xFFFFFFFFu};
  const uint32_t format = formats[in.Range(0, 5)];
  int sw = Dim(in, 320), sh = Dim(in, 240), dw = Dim(in, 320), dh = Dim(in, 240);
  // Keep sources and results of the packed path modest.
  if (format <= 1) {
    if (sw > 640) sw %= 640;
    if (sh > 480) sh %= 480;
    if (dw > 640) dw %= 640;
    if (dh > 480) dh %= 480;
  }
  const bool planar = format == 9 || format == 15;
  const std::size_t srcBytes = planar ? PlanarBytes(sw, sh) : PackedSource(format, sw, sh);
  const std::size_t dstBytes = planar ? PlanarBytes(dw, dh) : PackedResult(format, dw, dh);
  std::unique_ptr<uint8_t[]> src(new uint8_t[srcBytes]), dst(new uint8_t[dstBytes]);
  in.Fill(src.get(), srcBytes);

  if (planar) {
    CYV12PlaneResize plane;
    plane.ResizeFrame(src.get(), sw, sh, dst.get(), dw, dh);
    plane.ResizeFrame(src.get(), sw, sh, dst.get(), dw, dh);  // the kept work buffer
  }
  CCovRGBYV12Resize resize;
  const _VIFHead s{format, sw, sh}, d{static_cast<uint32_t>(in.Byte()), dw, dh};
  if (resize.Init(&s, &d, 0)) {
    resize.Convert(src.get(), dst.get());
    resize.Init(&s, &d, 1);  // unchanged: the scaler keeps its preparation
    resize.Convert(src.get(), dst.get());
  }
  return 0;
}
