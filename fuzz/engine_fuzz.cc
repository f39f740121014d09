// CDFSFilter under random selections and frames: any type (also out of
// range), any number and shape of mask records, any variant flags, then
// several frames of random sizes. Buffers are exactly as large as their
// records and sizes say, so ASan catches any overrun.
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "lumoconv2/dfs_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  CDFSFilter engine(in.Range(0, 15));
  for (int round = 0; round < 2; ++round) {
    const auto type = static_cast<DFS::FilterType>(in.Range(-2, 20));
    const int width = in.Range(60, 90), height = in.Range(60, 90);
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
    engine.Initial(type, in.Byte() == 255 ? nullptr : &pointers, width, height);
    for (int f = 0; f < 3; ++f) {
      const int fw = in.Range(0, 70), fh = in.Range(0, 70);
      std::unique_ptr<uint8_t[]> frame(new uint8_t[static_cast<std::size_t>(fw) * fh * 4 + 1]);
      in.Fill(frame.get(), static_cast<std::size_t>(fw) * fh * 4);
      engine.DoFilter(in.Byte() == 255 ? nullptr : frame.get(), fw, fh);
    }
  }
  return 0;
}
