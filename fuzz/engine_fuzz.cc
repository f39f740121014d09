// CDFSFilter under random selections and frames: the processor's own flags or
// any variant flags, any type (also out of range), any number and shape of
// mask records, then several frames of random sizes, from empty to well past
// the vector widths and the band sizes. Buffers are exactly as large as their
// records and sizes say, so ASan catches any overrun.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "lumoconv2/dfs_filter.h"
#include "lumoconv2/library_version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  FuzzSetup setup(in);
  const uint8_t make = in.Byte();
  std::unique_ptr<CDFSFilter> engine;
  if (make & 1) {
    engine.reset(new CDFSFilter());
    if (make & 2) {  // the detected flags are a subset of the four variant bits
      const CpuFeatureFlags flags = DetectCpuFeatures();
      if (flags & ~(CPU_MMX | CPU_MMXEXT | CPU_SSE | CPU_SSE2)) __builtin_trap();
      if (LumoConv2Version() != LUMOCONV2_VERSION_INT ||
          std::strcmp(LumoConv2VersionString(), LUMOCONV2_VERSION_STRING) != 0)
        __builtin_trap();
    }
  } else {
    engine.reset(new CDFSFilter(in.Range(0, 15)));
  }
  for (int round = 0; round < 2; ++round) {
    const auto type = static_cast<DFS::FilterType>(in.Range(-2, 20));
    int width = 0, height = 0;
    in.Size(60, 200, 200, 1 << 15, &width, &height);
    const int count = in.Range(0, 5);
    std::vector<std::vector<uint8_t>> pixels(count);
    std::vector<tagBITMAP> records(count);
    std::vector<tagBITMAP*> pointers;
    for (int i = 0; i < count; ++i) {
      const uint8_t shape = in.Byte();
      tagBITMAP& r = records[i];
      r.bmWidth = (shape & 1) ? width + in.Range(-3, 3) : width;
      r.bmHeight = (shape & 2) ? height + in.Range(-3, 3) : height;
      r.bmBitsPixel = (shape & 4) ? static_cast<uint16_t>(in.Range(0, 64)) : 32;
      const std::size_t bytes = static_cast<std::size_t>(r.bmWidth > 0 ? r.bmWidth : 0) *
                                (r.bmHeight > 0 ? r.bmHeight : 0) * (r.bmBitsPixel / 8u);
      pixels[i].resize(bytes);
      in.Fill(pixels[i].data(), bytes);
      r.bmBits = (shape & 8) && (shape & 16) ? nullptr : pixels[i].data();
      pointers.push_back((shape & 0xe0) == 0xe0 ? nullptr : &r);
    }
    engine->Initial(type, in.Byte() == 255 ? nullptr : &pointers, width, height);
    for (int f = 0; f < 3; ++f) {
      int fw = 0, fh = 0;
      if (in.Byte() & 1) {
        in.Size(-2, 12, 12, 1 << 8, &fw, &fh);  // tiny and non-positive sizes
      } else {
        in.Size(0, 600, 400, 1 << 16, &fw, &fh);
      }
      const std::size_t bytes = fw > 0 && fh > 0 ? static_cast<std::size_t>(fw) * fh * 4 : 0;
      std::unique_ptr<uint8_t[]> frame(new uint8_t[bytes]);  // exactly the frame: no spare byte
      in.Fill(frame.get(), bytes);
      const std::vector<uint8_t> before(frame.get(), frame.get() + bytes);
      // A refusal leaves the frame as it was.
      if (!engine->DoFilter(in.Byte() == 255 ? nullptr : frame.get(), fw, fh) &&
          (bytes && std::memcmp(before.data(), frame.get(), bytes) != 0))
        __builtin_trap();
    }
  }
  return 0;
}
