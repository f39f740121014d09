// Demo stage: the scene through RGB -> YV12 -> RGB with both YV12 to RGB
// methods, next to the original, and a YV12 -> YUY2 / UYVY -> YV12 round trip.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo.h"
#include "image.h"
#include "yv12_frames.h"

namespace lumoconv {

namespace {

struct Difference {
  double psnr;
  int maxError;
};

// Over the B, G, R bytes of two images of one size.
Difference Compare(const Image& a, const Image& b) {
  double squares = 0;
  int maxError = 0;
  for (std::size_t i = 0; i < a.bgra.size(); ++i) {
    if (i % 4 == 3) continue;
    const int d = std::abs(a.bgra[i] - b.bgra[i]);
    squares += double(d) * d;
    if (d > maxError) maxError = d;
  }
  const double mse = squares / (double(a.width) * a.height * 3);
  return {mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0, maxError};
}

std::string Describe(const char* what, Difference d) {
  char line[160];
  std::snprintf(line, sizeof line, "%s: PSNR %.2f dB against the original, largest channel error %d", what, d.psnr,
                d.maxError);
  return line;
}

void RoundTripStage(DemoContext& demo) {
  const Image& scene = demo.scene();
  Yv12FrameConverter converter(scene.width, scene.height);
  std::vector<uint8_t> frame(converter.FrameBytes());
  converter.FromImage(scene, true, frame.data());

  Image fixed, table;
  converter.ToImage(frame.data(), RgbMethod::kFixedPoint, &fixed);
  converter.ToImage(frame.data(), RgbMethod::kTable, &table);
  demo.AddResult("61_roundtrip_original", "round trip: original RGB", scene);
  demo.AddResult("61_roundtrip_fixed", "RGB32ToYV12 -> YV12ToRGB32 (6-bit)", fixed);
  demo.AddResult("61_roundtrip_table", "RGB32ToYV12 -> YV12ToARGB (13-bit table)", table);
  const Difference df = Compare(scene, fixed), dt = Compare(scene, table);
  demo.Note(Describe("RGB -> YV12 -> RGB, fixed point", df));
  demo.Note(Describe("RGB -> YV12 -> RGB, table method", dt));
  // 4:2:0 chroma on a sharp-edged scene costs detail, but a working round trip
  // stays well above 25 dB; a swapped channel or plane falls far below.
  if (df.psnr < 25 || dt.psnr < 25) demo.MarkFailed("convert: RGB -> YV12 -> RGB round trip too far from the original");

  std::vector<uint8_t> packed(converter.Packed422Bytes()), back(frame.size());
  for (const Packed422 format : {Packed422::kYuy2, Packed422::kUyvy}) {
    converter.ToPacked422(frame.data(), format, packed.data());
    converter.FromPacked422(packed.data(), format, back.data());
    const char* name = format == Packed422::kYuy2 ? "YUY2" : "UYVY";
    const bool same = back == frame;
    demo.Note(std::string("YV12 -> ") + name + " -> YV12: " + (same ? "identical planes" : "planes differ"));
    if (!same) demo.MarkFailed(std::string("convert: YV12 -> ") + name + " -> YV12 changed the frame");
  }
}

}  // namespace

LUMOCONV_DEMO_STAGE(roundtrip, 61, "convert round trip", RoundTripStage);

}  // namespace lumoconv
