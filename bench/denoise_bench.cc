// Denoiser at 1920x1080: the temporal filter on still, on moving and on noisy
// panning content, and the spatial filter, each per frame (frame bytes
// w*h*3/2); the strength mode with both filters on the same content.
#include <cmath>
#include <cstring>
#include <vector>

#include "bench_util.h"
#include "common/cpu.h"
#include "lumoconv2/video_filter.h"

namespace lumoconv2::bench {
namespace {

constexpr int W = kFrameWidth, H = kFrameHeight;
constexpr std::size_t kFrameBytes = std::size_t{W} * H * 3 / 2;
constexpr int kFrames = 8;

// Photo-like texture of tw x th samples, larger than the frame.
std::vector<uint8_t> Texture(int tw, int th) {
  std::vector<uint8_t> tex(static_cast<std::size_t>(tw) * th);
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x)
      tex[static_cast<std::size_t>(y) * tw + x] = static_cast<uint8_t>(
          128 + 70 * std::sin(x * 0.031) * std::cos(y * 0.027) + 30 * std::sin((x + y) * 0.11));
  return tex;
}

// Adds fresh uniform noise of +-amplitude to each sample it is given.
struct Noise {
  uint32_t seed;
  int amplitude;
  uint8_t operator()(int v) {
    seed = seed * 1664525u + 1013904223u;
    v += static_cast<int>((seed >> 24) % (2 * amplitude + 1)) - amplitude;
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
};

// The chroma planes of frame f: the texture's window at (ox, oy) at half size
// and contrast, the second plane three rows lower, with noise.
void FillChroma(uint8_t* f, const std::vector<uint8_t>& tex, int tw, int ox, int oy, Noise& noisy) {
  for (int k = 0; k < 2; ++k) {
    uint8_t* plane = f + std::size_t{W} * H + k * (std::size_t{W} * H / 4);
    for (int y = 0; y < H / 2; ++y)
      for (int x = 0; x < W / 2; ++x)
        plane[static_cast<std::size_t>(y) * (W / 2) + x] =
            noisy(tex[std::size_t(oy / 2 + y + 3 * k) * tw + ox / 2 + x] / 2 + 64);
  }
}

// Frame t is a window of the texture moved by (dx, dy) * t plus fresh noise of
// +-noise.
std::vector<std::vector<uint8_t>> Sequence(int dx, int dy, int noise) {
  const int margin = 64, tw = W + 2 * margin, th = H + 2 * margin;
  const std::vector<uint8_t> tex = Texture(tw, th);
  Noise noisy{12345, noise};
  std::vector<std::vector<uint8_t>> frames(kFrames, std::vector<uint8_t>(kFrameBytes));
  for (int t = 0; t < kFrames; ++t) {
    uint8_t* f = frames[t].data();
    const int ox = margin + dx * t, oy = margin + dy * t;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) f[static_cast<std::size_t>(y) * W + x] = noisy(tex[std::size_t(oy + y) * tw + ox + x]);
    FillChroma(f, tex, tw, ox, oy, noisy);
  }
  return frames;
}

// A pan whose step changes every frame (1..7 px on each axis), a 256x256 block
// of its own texture crossing it, and noise of standard deviation about 6
// (uniform over +-10): the search's early exit rarely fires here.
std::vector<std::vector<uint8_t>> PanSequence() {
  constexpr int kPanFrames = 16, margin = 128, tw = W + 2 * margin, th = H + 2 * margin;
  constexpr int kBlock = 256, kNoise = 10;
  const std::vector<uint8_t> tex = Texture(tw, th);
  auto blockTexel = [](int x, int y) {
    return static_cast<uint8_t>(120 + 60 * std::sin(x * 0.2) * std::sin(y * 0.15) + 40 * std::cos((x - y) * 0.07));
  };
  Noise noisy{777, kNoise};
  std::vector<std::vector<uint8_t>> frames(kPanFrames, std::vector<uint8_t>(kFrameBytes));
  int ox = 8, oy = 8;
  for (int t = 0; t < kPanFrames; ++t) {
    uint8_t* f = frames[t].data();
    const int blockX = 200 + 6 * t, blockY = 600 - 4 * t;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const bool inBlock = x >= blockX && x < blockX + kBlock && y >= blockY && y < blockY + kBlock;
        const int v = inBlock ? blockTexel(x - blockX, y - blockY) : tex[std::size_t(oy + y) * tw + ox + x];
        f[static_cast<std::size_t>(y) * W + x] = noisy(v);
      }
    FillChroma(f, tex, tw, ox, oy, noisy);
    ox += 1 + (3 * t) % 7;
    oy += 1 + (5 * t + 2) % 7;
  }
  return frames;
}

void Report(benchmark::State& state) {
  ReportFrame(state, std::size_t{W} * H, kFrameBytes);
  state.counters["fps"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// Each iteration hands the filter the next frame of the sequence; refilling the
// caller's buffer (which the filter overwrites) is not timed.
// The filter picks its kernels when made: `impl` limits them for the whole run.
void Temporal(benchmark::State& state, const std::vector<std::vector<uint8_t>>& frames, uint32_t impl = kImplAll) {
  const std::size_t count = frames.size();
  SetImplementationMask(impl);
  CVideoFilter filter(1, 0);
  SetImplementationMask(kImplAll);
  std::vector<uint8_t> work(kFrameBytes);
  int t = 0;
  for (int warm = 0; warm < 3; ++warm, ++t) {
    std::memcpy(work.data(), frames[t % count].data(), kFrameBytes);
    filter.DoTempalFilter(work.data(), W, H, CT_YV12);
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(work.data(), frames[t++ % count].data(), kFrameBytes);
    state.ResumeTiming();
    benchmark::DoNotOptimize(filter.DoTempalFilter(work.data(), W, H, CT_YV12));
    benchmark::ClobberMemory();
  }
  Report(state);
}

void Denoise_temporal_still_1080p(benchmark::State& state) { Temporal(state, Sequence(0, 0, 4)); }
void Denoise_temporal_moving_1080p(benchmark::State& state) { Temporal(state, Sequence(3, 2, 4)); }
void Denoise_temporal_pan_noisy_1080p(benchmark::State& state) { Temporal(state, PanSequence()); }
void Denoise_temporal_pan_noisy_1080p_sse2(benchmark::State& state) { Temporal(state, PanSequence(), kImplSse2); }

// The spatial filter picks its implementation per call: `impl` limits it for
// the whole loop.
void Spatial(benchmark::State& state, uint32_t impl) {
  const auto frames = Sequence(0, 0, 4);
  CVideoFilter filter(1, 0);
  std::vector<uint8_t> work(kFrameBytes);
  int t = 0;
  SetImplementationMask(impl);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(work.data(), frames[t++ % kFrames].data(), kFrameBytes);
    state.ResumeTiming();
    benchmark::DoNotOptimize(filter.DoSpaceFilter(work.data(), W, H));
    benchmark::ClobberMemory();
  }
  SetImplementationMask(kImplAll);
  Report(state);
}

void Denoise_spatial_1080p(benchmark::State& state) { Spatial(state, kImplAll); }
void Denoise_spatial_1080p_sse2(benchmark::State& state) { Spatial(state, kImplSse2); }

// The strength mode with an estimated noise level, spatial then temporal on
// each frame (what `lumoconv denoise --strength auto` runs).
// The strength filter picks its kernels when made: `impl` limits them for the
// whole run.
void Strength(benchmark::State& state, const std::vector<std::vector<uint8_t>>& frames, uint32_t impl = kImplAll) {
  const std::size_t count = frames.size();
  CVideoFilter filter(1, 0);
  SetImplementationMask(impl);
  filter.SetStrength(LC2_STRENGTH_AUTO);
  SetImplementationMask(kImplAll);
  std::vector<uint8_t> work(kFrameBytes);
  int t = 0;
  for (int warm = 0; warm < 3; ++warm, ++t) {
    std::memcpy(work.data(), frames[t % count].data(), kFrameBytes);
    filter.DoSpaceFilter(work.data(), W, H);
    filter.DoTempalFilter(work.data(), W, H, CT_YV12);
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(work.data(), frames[t++ % count].data(), kFrameBytes);
    state.ResumeTiming();
    filter.DoSpaceFilter(work.data(), W, H);
    benchmark::DoNotOptimize(filter.DoTempalFilter(work.data(), W, H, CT_YV12));
    benchmark::ClobberMemory();
  }
  Report(state);
}

void Denoise_strength_still_1080p(benchmark::State& state) { Strength(state, Sequence(0, 0, 8)); }
void Denoise_strength_moving_1080p(benchmark::State& state) { Strength(state, Sequence(3, 2, 8)); }
void Denoise_strength_pan_noisy_1080p(benchmark::State& state) { Strength(state, PanSequence()); }
void Denoise_strength_pan_noisy_1080p_avx2(benchmark::State& state) {
  Strength(state, PanSequence(), kUpToAvx2);
}

BENCHMARK(Denoise_temporal_still_1080p)->Name("Denoise_temporal_still_1080p/lumoconv2")->Unit(benchmark::kMillisecond);
BENCHMARK(Denoise_temporal_moving_1080p)->Name("Denoise_temporal_moving_1080p/lumoconv2")->Unit(benchmark::kMillisecond);
BENCHMARK(Denoise_temporal_pan_noisy_1080p)->Name("Denoise_temporal_pan_noisy_1080p/lumoconv2")->Unit(benchmark::kMillisecond);
BENCHMARK(Denoise_temporal_pan_noisy_1080p_sse2)->Name("Denoise_temporal_pan_noisy_1080p_sse2/lumoconv2")->Unit(benchmark::kMillisecond);
BENCHMARK(Denoise_spatial_1080p)->Name("Denoise_spatial_1080p/lumoconv2")->Unit(benchmark::kMillisecond);
BENCHMARK(Denoise_spatial_1080p_sse2)->Name("Denoise_spatial_1080p_sse2/lumoconv2")->Unit(benchmark::kMillisecond);
BENCHMARK(Denoise_strength_still_1080p)->Name("Denoise_strength_still_1080p/lumoconv2")->Unit(benchmark::kMillisecond);
BENCHMARK(Denoise_strength_moving_1080p)->Name("Denoise_strength_moving_1080p/lumoconv2")->Unit(benchmark::kMillisecond);
BENCHMARK(Denoise_strength_pan_noisy_1080p)
    ->Name("Denoise_strength_pan_noisy_1080p/lumoconv2")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Denoise_strength_pan_noisy_1080p_avx2)
    ->Name("Denoise_strength_pan_noisy_1080p/lumoconv2_impl_avx2")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumoconv2::bench
