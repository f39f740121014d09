// CVideoFilter on random call sequences: frame sizes (odd, tiny, non-positive),
// colour types, both kernel sets, complexity changes, restarts and the spatial
// filter, with every frame buffer exactly w*h*3/2 bytes.
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "lumoconv2/video_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  CVideoFilter filter(in.Byte() & 1, in.Byte() & 1);
  int w = in.Range(1, 72), h = in.Range(1, 72);
  for (int op = 0; op < 24 && in.remaining() > 0; ++op) {
    switch (in.Byte() % 8) {
      case 0:  // new size, now and then a non-positive one
        w = in.Range(-2, 72);
        h = in.Range(-2, 72);
        break;
      case 1:
        filter.StopFilter();
        break;
      case 2:
        filter.ChangeComplexity(in.Byte() % 3 == 0);
        break;
      case 3: {
        std::vector<uint8_t> frame(w > 0 && h > 0 ? static_cast<std::size_t>(w) * h * 3 / 2 : 1);
        in.Fill(frame.data(), frame.size());
        filter.DoSpaceFilter(frame.data(), w, h);
        break;
      }
      case 4:
        filter.DoTempalFilter(nullptr, w, h, CT_YV12);
        break;
      default: {
        std::vector<uint8_t> frame(w > 0 && h > 0 ? static_cast<std::size_t>(w) * h * 3 / 2 : 1);
        in.Fill(frame.data(), frame.size());
        const E_ColorType type = static_cast<E_ColorType>(in.Byte() % 8 == 0 ? in.Range(0, 6) : 4);
        filter.DoTempalFilter(frame.data(), w, h, type);
        break;
      }
    }
  }
  return 0;
}
