// Frames split across threads at 3840x2160: each operation on one thread and on
// a pool of min(8, cores) threads, so bench/run can print the speed-up. Each row
// also times, right after the operation and on the same pool, a memcpy split
// into the same number of bands and moving as many bytes as the operation must
// read and write: the memory ceiling at that thread count (x_pool_memcpy).
//
// Names: "Threads4K_<operation>/lumoconv2_t<threads>".
#include <chrono>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "common/parallel.h"
#include "lumoconv2/convert.h"
#include "lumoconv2/dfs_filter.h"
#include "lumoconv2/frame_convert.h"
#include "lumoconv2/introspection.h"
#include "lumoconv2/new_scale.h"
#include "lumoconv2/threads.h"
#include "lumoconv2/video_bg_mgr.h"
#include "lumoconv2/video_filter.h"
#include "lumoconv2/yv12_plane_resize.h"

namespace lumoconv2::bench {
namespace {

// Sizes are in bytes for a 3840x2160 frame of 8,294,400 pixels: kRgb32 is 33,177,600, and kYv12 is
// 12,441,600, a full-size luma plane plus two chroma planes of a quarter of its size each.
constexpr int W = 3840, H = 2160;
constexpr std::size_t kPixels = std::size_t{W} * H;
constexpr std::size_t kRgb32 = kPixels * 4, kYv12 = kPixels * 3 / 2;

// hardware_concurrency may return 0 when the count is unknown, so the lower bound is applied last:
// 0 or 1 core gives 2, 6 cores give 6, 16 cores give 8. With at least 2, the pooled row cannot
// take the same name as the _t1 row.
int PoolThreads() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::max(2, std::min(8, cores));
}

// The record only points at the vector's bytes, so the vector must outlive it and must not be
// resized while it is in use. Rows are w * 4 bytes with no padding.
tagBITMAP Record(std::vector<uint8_t>& pixels, int w, int h) { return tagBITMAP{0, w, h, w * 4, 1, 32, pixels.data()}; }

// One frame's work; `reset` (untimed) restores the input where the work is in
// place. Resets copy on the same pool, as the step before an operation in a
// pipeline would, so the pool's threads are not woken from sleep at each frame.
struct Work {
  std::function<void()> run;
  std::function<void()> reset;
  std::size_t bytes;  // the frame's bytes, for the memcpy ratio
  std::size_t moved;  // bytes the work must read plus those it must write
};

// memcpy split over the calling thread's pool into bands of whole cache lines.
void CopyOnPool(uint8_t* dst, const uint8_t* src, std::size_t bytes) {
  const int64_t lines = static_cast<int64_t>((bytes + 63) / 64);
  ForEachBand(lines, BandGranule(1024, 1), [&](int64_t first, int64_t end) {
    const std::size_t at = static_cast<std::size_t>(first) * 64;
    const std::size_t stop = std::min(bytes, static_cast<std::size_t>(end) * 64);
    std::memcpy(dst + at, src + at, stop - at);
  });
}

// Seconds for CopyOnPool of `bytes` (best of several, destination touched first).
double PoolMemcpySeconds(std::size_t bytes) {
  std::vector<uint8_t> src = SyntheticBytes(bytes, 11), dst(bytes);
  double best = 1e9;
  for (int rep = 0; rep < 20; ++rep) {
    const auto t0 = std::chrono::steady_clock::now();
    CopyOnPool(dst.data(), src.data(), bytes);
    // Makes the compiler treat the copied bytes as read, so the copy cannot be dropped or moved
    // past the second clock reading.
    benchmark::ClobberMemory();
    const auto t1 = std::chrono::steady_clock::now();
    // The fastest of the 20 copies is kept, as other activity on the machine can only make a copy
    // slower.
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  benchmark::DoNotOptimize(dst.data());
  return best;
}

// Runs one row: builds the work, runs it once untimed, times it frame by frame, then measures the
// memcpy ceiling. `make` is called here rather than at registration, so a row's buffers exist only
// while that row runs.
void RunThreaded(benchmark::State& state, const std::function<Work()>& make) {
  const int threads = static_cast<int>(state.range(0));
  Work work = make();
  // Declared before `scope` so that it is destroyed after it: locals go in reverse order, and
  // `scope` is built on a reference to this pool. With one thread both stay null.
  std::unique_ptr<ThreadPool> pool;
  std::unique_ptr<UseThreads> scope;
  if (threads > 1) {
    pool = std::make_unique<ThreadPool>(threads);
    scope = std::make_unique<UseThreads>(*pool);
  }
  work.run();  // set-up (tables, fitted masks) outside the timing
  for (auto _ : state) {
    if (work.reset) {
      // The timer is stopped around the reset, so a frame's time covers the operation alone.
      state.PauseTiming();
      work.reset();
      state.ResumeTiming();
    }
    work.run();
    benchmark::ClobberMemory();
  }
  ReportFrame(state, kPixels, work.bytes);
  using benchmark::Counter;
  // A memcpy of n bytes reads n and writes n, so half of `moved` gives the same traffic. YV12 to
  // RGB32 moves 45,619,200 bytes and is compared with a copy of 22,809,600. The scope is still
  // alive here, which keeps the copy on the same pool.
  const double ceiling = PoolMemcpySeconds(work.moved / 2);
  state.counters["pool_memcpy_ms"] = ceiling * 1e3;
  // The two flags together give the time per iteration divided by `ceiling`: 6 ms a frame against
  // a 2 ms copy reports 3. A value near 1 means the operation runs about as fast as memory allows.
  state.counters["x_pool_memcpy"] = Counter(ceiling, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// Wraps a packed-to-planar function as a Work. The buffers are held by shared_ptr and captured by
// value, so copies of the std::function share one pair of buffers and keep them alive until the
// Work is gone.
Work Conversion(void (*toPlanar)(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t, int32_t,
                                 int32_t, int32_t),
                int bpp) {
  auto packed = std::make_shared<std::vector<uint8_t>>(SyntheticBytes(kPixels * bpp, 1));
  auto planes = std::make_shared<std::vector<uint8_t>>(kYv12);
  return {[=] {
            uint8_t* y = planes->data();
            // The three planes lie back to back in one buffer: luma at 0, the first chroma plane
            // at kPixels and the second at kPixels * 5 / 4, which is byte 10,368,000. The chroma
            // stride is half the luma stride.
            toPlanar(packed->data(), W * bpp, y, y + kPixels, y + kPixels * 5 / 4, W, W / 2, W, H, 0);
          },
          nullptr, kPixels * bpp, kPixels * bpp + kYv12};
}

// The reverse direction, with the same plane layout. The source is only read and the output is
// written anew by each run, so there is no reset, and the bytes moved are again the packed frame
// plus the planar one.
Work ToPacked(void (*fn)(uint8_t*, int32_t, const uint8_t*, const uint8_t*, const uint8_t*, int32_t, int32_t,
                         int32_t, int32_t, int32_t),
              int bpp) {
  auto planes = std::make_shared<std::vector<uint8_t>>(SyntheticBytes(kYv12, 2));
  auto packed = std::make_shared<std::vector<uint8_t>>(kPixels * bpp);
  return {[=] {
            const uint8_t* y = planes->data();
            fn(packed->data(), W * bpp, y, y + kPixels, y + kPixels * 5 / 4, W, W / 2, W, H, 0);
          },
          nullptr, kPixels * bpp, kPixels * bpp + kYv12};
}

// A look through the engine with masks at the frame's size (fitted once).
Work Look(int type) {
  // The members point into one another: `masks` at `records`, and `records` at the bytes in
  // `pixels`. The whole set therefore lives in one heap object that the lambdas share and that is
  // never copied or moved.
  struct State {
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<tagBITMAP> records;
    std::vector<tagBITMAP*> masks;
    std::vector<uint8_t> source, frame;
    CDFSFilter engine;
  };
  auto s = std::make_shared<State>();
  for (int k = 0; k < FilterTypeAt(type).maskCount; ++k) s->pixels.push_back(SyntheticBytes(kRgb32, 20 + k));
  for (auto& p : s->pixels) s->records.push_back(Record(p, W, H));
  // Addresses are taken only once `records` is complete, since a push_back that made it grow would
  // move the records and leave these pointers dangling.
  for (auto& r : s->records) s->masks.push_back(&r);
  s->source = SyntheticBytes(kRgb32, 3);
  // The untimed first run comes before any reset, so the frame needs real content from the start.
  s->frame = s->source;
  s->engine.Initial(static_cast<DFS::FilterType>(type), &s->masks, W, H);
  // The engine works in place, so each timed run is preceded by a copy of `source`. Bytes moved
  // are the frame read, the frame written and each mask read once: with 2 masks, 4 * 33,177,600 =
  // 132,710,400.
  return {[s] { s->engine.DoFilter(s->frame.data(), W, H); },
          [s] { CopyOnPool(s->frame.data(), s->source.data(), kRgb32); }, kRgb32,
          kRgb32 * (2 + s->pixels.size())};
}

void Register(const std::string& op, std::function<Work()> make) {
  // Real time is used because the default CPU time counts the main thread alone and would miss the
  // work done by the pool's threads. The ratio to the memcpy is worked out from the same clock.
  benchmark::RegisterBenchmark(("Threads4K_" + op + "/lumoconv2_t1").c_str(),
                               [make](benchmark::State& st) { RunThreaded(st, make); })
      ->Arg(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  // The same n goes into the name and into Arg, so the name shows the thread count that
  // RunThreaded reads from range(0).
  const int n = PoolThreads();
  benchmark::RegisterBenchmark(("Threads4K_" + op + "/lumoconv2_t" + std::to_string(n)).c_str(),
                               [make](benchmark::State& st) { RunThreaded(st, make); })
      ->Arg(n)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

// The lambda runs while the program's static objects are initialised, so the rows are registered
// without a call from elsewhere. The bool exists just to give it something to initialise.
const bool kRegistered = [] {
  Register("RGB32ToYV12", [] { return Conversion(RGB32ToYV12, 4); });
  Register("RGB24ToYV12", [] { return Conversion(RGB24ToYV12, 3); });
  Register("YUY2ToYV12", [] { return Conversion(YUY2ToYV12, 2); });
  Register("YV12ToRGB32", [] { return ToPacked(YV12ToRGB32, 4); });
  Register("YV12ToRGB565", [] { return ToPacked(YV12ToRGB565, 2); });
  Register("YV12ToYUY2", [] { return ToPacked(YV12ToYUY2, 2); });
  Register("LC2ConvertFrame_I420_BT709_to_BGRA", [] {
    auto planes = std::make_shared<std::vector<uint8_t>>(SyntheticBytes(kYv12, 9));
    auto packed = std::make_shared<std::vector<uint8_t>>(kRgb32);
    return Work{[=] {
                  LC2Frame src{LC2_FMT_I420, W, H, {planes->data(), planes->data() + kPixels,
                                                    planes->data() + kPixels * 5 / 4}, {W, W / 2, W / 2}};
                  // A packed format has one plane, so the other two pointers are null and their
                  // strides 0.
                  LC2Frame dst{LC2_FMT_BGRA, W, H, {packed->data(), nullptr, nullptr}, {W * 4, 0, 0}};
                  const LC2Colour bt709{LC2_MATRIX_BT709, LC2_RANGE_LIMITED};
                  LC2ConvertFrame(&src, &bt709, &dst, nullptr);
                },
                nullptr, kRgb32, kYv12 + kRgb32};
  });
  Register("CNewScale_1080p_to_4K_bpp4", [] {
    auto src = std::make_shared<std::vector<uint8_t>>(SyntheticBytes(std::size_t{1920} * 1080 * 4, 4));
    auto dst = std::make_shared<std::vector<uint8_t>>(kRgb32);
    auto scaler = std::make_shared<CNewScale>();
    // Init stays outside the run lambda, so its cost is not timed.
    scaler->Init(1920, 1080, W, H, 4);
    return Work{[=] { scaler->Scale(src->data(), 1920 * 4, dst->data()); }, nullptr, kRgb32,
                kRgb32 + std::size_t{1920} * 1080 * 4};
  });
  Register("CYV12PlaneResize_4K_to_1080p", [] {
    auto src = std::make_shared<std::vector<uint8_t>>(SyntheticBytes(kYv12, 5));
    auto dst = std::make_shared<std::vector<uint8_t>>(std::size_t{1920} * 1080 * 3 / 2);
    auto resizer = std::make_shared<CYV12PlaneResize>();
    // ResizeFrame is given both sizes on each call, so any set-up it does at first use falls in
    // the untimed first run. The frame size reported is the source's, the larger of the two.
    return Work{[=] { resizer->ResizeFrame(src->data(), W, H, dst->data(), 1920, 1080); }, nullptr, kYv12,
                kYv12 + std::size_t{1920} * 1080 * 3 / 2};
  });
  // `type` is captured by value because the loop has ended by the time the benchmark calls the
  // lambda.
  for (int type = 1; type <= 18; ++type) Register("FilterType" + std::to_string(type), [type] { return Look(type); });
  Register("CVideoBgMgr", [] {
    struct State {
      std::vector<uint8_t> overlay, source, frame;
      tagBITMAP record;
      std::vector<tagBITMAP*> list;
      // The clock is fixed at 0, so time does not advance between frames and each one is
      // composited under the same conditions.
      CVideoBgMgr compositor{[]() -> uint32_t { return 0; }};
    };
    auto s = std::make_shared<State>();
    s->overlay = SyntheticBytes(std::size_t{1280} * 720 * 4, 6);
    // In premultiplied pixels no colour byte may exceed its alpha, so the synthetic bytes are
    // clamped to it: (200, 50, 120) with alpha 100 becomes (100, 50, 100).
    for (std::size_t i = 0; i < s->overlay.size(); i += 4)  // premultiplied
      for (int c = 0; c < 3; ++c) s->overlay[i + c] = std::min(s->overlay[i + c], s->overlay[i + 3]);
    s->record = Record(s->overlay, 1280, 720);
    s->list = {&s->record};
    s->source = SyntheticBytes(kRgb32, 7);
    s->frame = s->source;
    s->compositor.Initial(&s->list, 100, 1280, 720);
    // Bytes moved are the frame read and written plus the overlay read at its own size: 66,355,200
    // + 3,686,400 = 70,041,600.
    return Work{[s] { s->compositor.DoFilter(s->frame.data(), W, H); },
                [s] { CopyOnPool(s->frame.data(), s->source.data(), kRgb32); }, kRgb32,
                2 * kRgb32 + s->overlay.size()};
  });
  // The fixed filter's passes, and the strength mode (estimated level) with both.
  enum Pass { kTemporal, kSpatial, kStrength };
  for (Pass pass : {kTemporal, kSpatial, kStrength}) {
    const char* const name = pass == kTemporal ? "Denoise_temporal_moving"
                             : pass == kSpatial ? "Denoise_spatial"
                                                : "Denoise_strength_moving";
    Register(name, [pass] {
      struct State {
        std::vector<std::vector<uint8_t>> frames;
        std::vector<uint8_t> work;
        CVideoFilter filter{1, 0};
        // Counts the resets, which step through the four frames in a cycle, so successive timed
        // runs see a moving picture.
        int t = 0;
      };
      auto s = std::make_shared<State>();
      if (pass == kStrength) s->filter.SetStrength(LC2_STRENGTH_AUTO);
      // The texture is 64 larger each way so that the shifted windows stay inside it: the last
      // frame, f = 3, starts 9 pixels to the right and 6 rows down.
      const std::vector<uint8_t> texture = SyntheticBytes(std::size_t{W + 64} * (H + 64), 8);
      for (int f = 0; f < 4; ++f) {
        // Chroma stays at the neutral value 128, and only the luma rows are overwritten below, so
        // all the motion is in the luma plane.
        std::vector<uint8_t> frame(kYv12, 128);
        for (int y = 0; y < H; ++y)
          std::memcpy(frame.data() + std::size_t{static_cast<std::size_t>(y)} * W,
                      texture.data() + static_cast<std::size_t>(y + 2 * f) * (W + 64) + 3 * f, W);
        s->frames.push_back(std::move(frame));
      }
      s->work.resize(kYv12);
      // The strength mode runs both passes on the same buffer, spatial first, so the temporal pass
      // takes the spatially filtered frame as its input.
      return Work{[s, pass] {
                    if (pass != kTemporal) s->filter.DoSpaceFilter(s->work.data(), W, H);
                    if (pass != kSpatial) s->filter.DoTempalFilter(s->work.data(), W, H, CT_YV12);
                  },
                  [s] { CopyOnPool(s->work.data(), s->frames[s->t++ % s->frames.size()].data(), kYv12); }, kYv12, 2 * kYv12};
    });
  }
  return true;
}();

}  // namespace
}  // namespace lumoconv2::bench
