// CVideoBgMgr, on the platform clock or an injected one, with arbitrary load
// sizes, overlay records (some of the wrong size or depth, or without pixels),
// periods, tick values and a sequence of frame sizes up to well past the
// vector widths and the band sizes. Every buffer is sized exactly as
// documented, so ASan reports any access outside it.
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "lumoconv2/video_bg_mgr.h"

namespace {

uint32_t g_ticks = 0;
uint32_t Ticks() { return g_ticks; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  FuzzSetup setup(in);
  std::unique_ptr<CVideoBgMgr> owned((in.Byte() & 7) == 0 ? new CVideoBgMgr() : new CVideoBgMgr(Ticks));
  CVideoBgMgr& mgr = *owned;
  const int rounds = in.Range(1, 3);
  for (int round = 0; round < rounds; ++round) {
    int width = 0, height = 0;
    in.Size(-2, 400, 300, 1 << 15, &width, &height);
    const int count = in.Range(0, 4);
    std::vector<std::vector<uint8_t>> pixels(count);
    std::vector<tagBITMAP> records(count);
    std::vector<tagBITMAP*> list;
    for (int i = 0; i < count; ++i) {
      tagBITMAP& r = records[i];
      const uint8_t spoil = in.Byte();
      r.bmWidth = width + ((spoil & 3) == 1 ? in.Range(-3, 3) : 0);
      r.bmHeight = height + ((spoil & 3) == 2 ? in.Range(-3, 3) : 0);
      r.bmBitsPixel = (spoil & 12) == 4 ? static_cast<uint16_t>(in.Range(0, 64)) : 32;
      // The pixels are sized as the record describes them.
      const long long bytes = static_cast<long long>(r.bmBitsPixel) * r.bmWidth * r.bmHeight / 8;
      if (bytes > 0 && bytes < (1 << 22)) {
        pixels[i].resize(static_cast<size_t>(bytes));
        in.Fill(pixels[i].data(), pixels[i].size() > 256 ? 256 : pixels[i].size());
        for (size_t k = 256; k < pixels[i].size(); ++k) pixels[i][k] = pixels[i][k % 256];
      }
      r.bmBits = (spoil & 16) || pixels[i].empty() ? nullptr : pixels[i].data();
      list.push_back((spoil & 32) && (spoil & 64) ? nullptr : &r);
    }
    const int period = in.Range(-5, 300);
    g_ticks = in.U32();
    const bool useNull = (in.Byte() & 7) == 0;
    mgr.Initial(useNull ? nullptr : &list, period, width, height);

    const int frames = in.Range(1, 4);
    for (int f = 0; f < frames; ++f) {
      int fw = width, fh = height;
      if (in.Byte() & 1) in.Size(-1, 500, 300, 1 << 16, &fw, &fh);
      g_ticks += in.U32() % 1000;
      if (fw <= 0 || fh <= 0) {
        uint8_t guard[4] = {0, 0, 0, 0};
        mgr.DoFilter(guard, fw, fh);  // composites nothing
        continue;
      }
      std::unique_ptr<uint8_t[]> frame(new uint8_t[static_cast<size_t>(fw) * fh * 4]);
      in.Fill(frame.get(), static_cast<size_t>(fw) * fh * 4);
      mgr.DoFilter(frame.get(), fw, fh);
    }
  }
  return 0;
}
