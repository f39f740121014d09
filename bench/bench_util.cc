/*
 * Builds the inputs and the counters shared by the benchmarks. A run fills its buffers with
 * repeatable pseudo-random bytes, limits the implementation mask, times its loop, restores the
 * mask and then reports. ReportLook adds a floor ratio and hands over to ReportFrame, and both
 * take their baseline from MemcpySeconds, which keeps one result per size in a cache guarded by a
 * mutex. The reports come after the timing loop, so measuring a baseline never counts as benchmark
 * time.
 */
#include "bench_util.h"

#include "common/cpu.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>

#if LUMOCONV2_HAVE_LIBYUV
#include <libyuv.h>
#endif

namespace lumoconv2::bench {

std::vector<uint8_t> SyntheticBytes(std::size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const uint32_t ramp = static_cast<uint32_t>((i / 7) % 256);
    // The sum cannot wrap: at most (255 * 3 + 31) / 4 + 3 * 16 = 199 + 48 = 247. The last term
    // gives the four bytes of a 32-bit pixel different levels.
    v[i] = static_cast<uint8_t>((ramp * 3 + (x & 31)) / 4 + (i % 4) * 16);
  }
  return v;
}

double MemcpySeconds(std::size_t bytes) {
  static std::mutex mutex;
  static std::map<std::size_t, double> cache;
  // Held during the measurement too, so a second caller waits for the cached value instead of
  // disturbing the timing with its own copies.
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(bytes);
  if (it != cache.end()) return it->second;
  std::vector<uint8_t> src = SyntheticBytes(bytes), dst(bytes);
  double best = 1e9;
  for (int rep = 0; rep < 30; ++rep) {
    const auto t0 = std::chrono::steady_clock::now();
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::ClobberMemory();
    const auto t1 = std::chrono::steady_clock::now();
    // The minimum drops repetitions slowed by interruptions or cold caches.
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  benchmark::DoNotOptimize(dst.data());
  cache[bytes] = best;
  return best;
}

void ReportFrame(benchmark::State& state, std::size_t pixels, std::size_t bytes) {
  using benchmark::Counter;
  // Counter(v, kIsIterationInvariantRate | kInvert) = seconds / (v * iterations).
  state.counters["ms_per_frame"] = Counter(1e-3, Counter::kIsIterationInvariantRate | Counter::kInvert);
  state.counters["Mpix_per_s"] = Counter(static_cast<double>(pixels) * 1e-6, Counter::kIsIterationInvariantRate);
  state.counters["x_memcpy"] =
      Counter(MemcpySeconds(bytes), Counter::kIsIterationInvariantRate | Counter::kInvert);
}

void ReportLook(benchmark::State& state, int masksRead) {
  using benchmark::Counter;
  // A memcpy of n bytes moves 2n, n read and n written, hence the halving below. With two masks,
  // four frames move, so the floor is a two-frame memcpy; with none, x_floor equals x_memcpy.
  const std::size_t moved = kFrameBytes * (2 + static_cast<std::size_t>(masksRead));
  state.counters["x_floor"] = Counter(MemcpySeconds(moved / 2), Counter::kIsIterationInvariantRate | Counter::kInvert);
  ReportFrame(state, kFramePixels, kFrameBytes);
}

void RunEffectKernel(benchmark::State& state, FilterKernel kernel, MaskPrepareProc prepare, int masksRead,
                     uint32_t impl) {
  std::vector<uint8_t> frame = SyntheticBytes(kFrameBytes, 1);
  std::vector<std::vector<uint8_t>> masks;
  for (uint32_t m = 0; m < 4; ++m) masks.push_back(SyntheticBytes(kFrameBytes, 10 + m));
  unsigned char* slots[4] = {masks[0].data(), masks[1].data(), masks[2].data(), masks[3].data()};
  if (prepare) prepare(kFrameWidth, kFrameHeight, slots);
  SetImplementationMask(impl);
  for (auto _ : state) {
    // Works in place, so each iteration starts from the previous one's output.
    kernel(frame.data(), kFrameWidth, kFrameHeight, slots);
    benchmark::ClobberMemory();
  }
  SetImplementationMask(kImplAll);
  ReportLook(state, masksRead);
}

#if LUMOCONV2_HAVE_LIBYUV
void ColorTablePeer(benchmark::State& state, const uint8_t* table) {
  std::vector<uint8_t> ramp(256 * 4);
  // Entry v fills bytes 4v to 4v + 3 with 255 - v; entry 10, for example, holds 245 four times.
  for (int i = 0; i < 256 * 4; ++i) ramp[i] = static_cast<uint8_t>(255 - i / 4);
  std::vector<uint8_t> frame = SyntheticBytes(kFrameBytes, 1);
  for (auto _ : state) {
    libyuv::ARGBColorTable(frame.data(), kFrameWidth * 4, table ? table : ramp.data(), 0, 0, kFrameWidth,
                           kFrameHeight);
    benchmark::ClobberMemory();
  }
  ReportLook(state, 0);
}
#endif

}  // namespace lumoconv2::bench
