// Overlay compositing of one 1920x1080 RGB32 frame, next to libyuv's ARGBBlend
// on the same frame and overlay (rows taken bottom-up, as the compositor does).
#include <cmath>
#include <cstring>
#include <vector>

#include "bench_util.h"
#include "common/cpu.h"
#include "lumoconv2/video_bg_mgr.h"

#if LUMOCONV2_HAVE_LIBYUV
#include <libyuv.h>
#endif

namespace lumoconv2::bench {
namespace {

// Blends a full-frame overlay onto a synthetic frame through CVideoBgMgr, and through ARGBBlend
// for comparison. Two builders supply premultiplied overlays, one mostly empty and one evenly
// translucent, so both sparse and full coverage are timed. Composite and Blend write back into the
// same frame on each iteration without restoring it, so every pass blends over the last result.
constexpr int W = kFrameWidth, H = kFrameHeight;

// Scales colour by alpha with truncating division: 90, 30, 20 at alpha 170 give 60, 20, 13.
// Arguments must lie in 0 to 255 for the results to fit a byte.
void PutPremultiplied(uint8_t* p, int b, int g, int r, int a) {
  p[0] = static_cast<uint8_t>(b * a / 255);
  p[1] = static_cast<uint8_t>(g * a / 255);
  p[2] = static_cast<uint8_t>(r * a / 255);
  p[3] = static_cast<uint8_t>(a);
}

// A broadcast-style overlay: transparent almost everywhere, a round logo with
// an opaque core and soft edges, a translucent lower-third bar with opaque
// "text" blocks on it.
std::vector<uint8_t> MixedOverlay() {
  // Zero fill makes pixels that no branch below touches fully transparent.
  std::vector<uint8_t> o(static_cast<size_t>(W) * H * 4, 0);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      uint8_t* p = &o[(static_cast<size_t>(y) * W + x) * 4];
      const double d = std::hypot(x - 1700.0, y - 160.0);
      if (d < 130.0) {
        // Alpha falls linearly over the 20-pixel rim: 255 at distance 110, 127 at 120, near 0 just
        // inside 130.
        const int a = d < 110.0 ? 255 : static_cast<int>(255.0 * (130.0 - d) / 20.0);
        PutPremultiplied(p, 40, 180, 250, a);
      } else if (y >= 820 && y < 960 && x >= 96 && x < 1824) {
        // Splits x into 14-pixel cells and leaves every third one as a gap, so blocks are 28 wide:
        // x 168 to 195 is text, 196 to 209 is bar.
        const bool text = y >= 860 && y < 900 && x >= 160 && x < 1400 && (x / 14) % 3 != 2;
        if (text) PutPremultiplied(p, 255, 255, 255, 255);
        else PutPremultiplied(p, 90, 30, 20, 170);
      }
    }
  }
  return o;
}

std::vector<uint8_t> TranslucentOverlay() {
  std::vector<uint8_t> o(static_cast<size_t>(W) * H * 4);
  // Every pixel becomes 100, 60, 30 with alpha 128.
  for (size_t i = 0; i < o.size(); i += 4) PutPremultiplied(&o[i], 200, 120, 60, 128);
  return o;
}

// implMask limits the implementations the compositor may choose (kImplAll: the best).
void Composite(benchmark::State& state, const std::vector<uint8_t>& overlay, uint32_t implMask = kImplAll) {
  SetImplementationMask(implMask);
  std::vector<uint8_t> frame = SyntheticBytes(overlay.size());
  // The bitmap's pointer is not const, hence the cast. It refers to the caller's overlay, which
  // must outlive mgr.
  tagBITMAP record{0, W, H, W * 4, 1, 32, const_cast<uint8_t*>(overlay.data())};
  const std::vector<tagBITMAP*> records{&record};
  CVideoBgMgr mgr;
  const bool ready = mgr.Initial(&records, 0, W, H);
  // The mask is lifted before the loop, so the limit holds only for what mgr chooses during
  // construction and Initial.
  SetImplementationMask(kImplAll);
  if (!ready) {
    state.SkipWithError("Initial failed");
    return;
  }
  for (auto _ : state) {
    mgr.DoFilter(frame.data(), W, H);
    benchmark::ClobberMemory();
  }
  ReportFrame(state, static_cast<size_t>(W) * H, frame.size());
}

// The overlay is built as an argument, before the timed loop begins.
void Overlay_1080p_mixed(benchmark::State& state) { Composite(state, MixedOverlay()); }
void Overlay_1080p_translucent(benchmark::State& state) { Composite(state, TranslucentOverlay()); }
BENCHMARK(Overlay_1080p_mixed)->Name("Overlay_1080p_mixed/lumoconv2")->Unit(benchmark::kMillisecond);
BENCHMARK(Overlay_1080p_translucent)->Name("Overlay_1080p_translucent/lumoconv2")->Unit(benchmark::kMillisecond);
// The mixed overlay per implementation.
void Overlay_1080p_mixed_scalar(benchmark::State& state) { Composite(state, MixedOverlay(), 0); }
void Overlay_1080p_mixed_sse2(benchmark::State& state) { Composite(state, MixedOverlay(), kImplSse2); }
BENCHMARK(Overlay_1080p_mixed_scalar)->Name("Overlay_1080p_mixed_scalar/lumoconv2")->Unit(benchmark::kMillisecond);
BENCHMARK(Overlay_1080p_mixed_sse2)->Name("Overlay_1080p_mixed_sse2/lumoconv2")->Unit(benchmark::kMillisecond);

#if LUMOCONV2_HAVE_LIBYUV
void Blend(benchmark::State& state, const std::vector<uint8_t>& overlay) {
  std::vector<uint8_t> frame = SyntheticBytes(overlay.size());
  // Starting at the last row with a negative stride flips the overlay: frame row 0 gets overlay
  // row 1079.
  const uint8_t* bottomRow = overlay.data() + static_cast<size_t>(H - 1) * W * 4;
  for (auto _ : state) {
    libyuv::ARGBBlend(bottomRow, -W * 4, frame.data(), W * 4, frame.data(), W * 4, W, H);
    benchmark::ClobberMemory();
  }
  ReportFrame(state, static_cast<size_t>(W) * H, frame.size());
}
void Overlay_1080p_mixed_libyuv(benchmark::State& state) { Blend(state, MixedOverlay()); }
void Overlay_1080p_translucent_libyuv(benchmark::State& state) { Blend(state, TranslucentOverlay()); }
BENCHMARK(Overlay_1080p_mixed_libyuv)->Name("Overlay_1080p_mixed/libyuv")->Unit(benchmark::kMillisecond);
BENCHMARK(Overlay_1080p_translucent_libyuv)
    ->Name("Overlay_1080p_translucent/libyuv")
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace lumoconv2::bench
