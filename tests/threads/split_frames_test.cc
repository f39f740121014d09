// Operations give the same bytes whether their frame runs on one thread or is
// split over pools of 1, 2, 3 and 7 threads (odd sizes, so bands end unevenly).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "lumoconv2/convert.h"
#include "lumoconv2/cov_rgb_yv12_resize.h"
#include "lumoconv2/dfs_filter.h"
#include "lumoconv2/frame_convert.h"
#include "lumoconv2/introspection.h"
#include "lumoconv2/new_scale.h"
#include "lumoconv2/threads.h"
#include "lumoconv2/video_bg_mgr.h"
#include "lumoconv2/video_filter.h"
#include "lumoconv2/yv12_plane_resize.h"
#include "support/bitmap.h"
#include "support/random.h"

namespace lumoconv2 {
namespace {

using Bytes = std::vector<uint8_t>;

// Runs `produce` without a pool and under each pool size; every run must give
// the bytes of the first.
void ExpectSameOnEveryPool(const std::string& name, const std::function<Bytes()>& produce) {
  // The reference run comes before any pool exists. Producers return an empty vector when an
  // operation fails, so the check for emptiness turns a failed call into a test failure instead of
  // a comparison of nothing with nothing.
  const Bytes single = produce();
  ASSERT_FALSE(single.empty()) << name;
  for (int threads : {1, 2, 3, 7}) {
    // The pool is declared before the scope, so the scope ends first and the pool is still alive
    // while it does.
    ThreadPool pool(threads);
    UseThreads scope(pool);
    const Bytes split = produce();
    // The loop below indexes both vectors up to split.size(), so the sizes have to match first. A
    // failed ASSERT returns from this helper only; the calling test goes on with its next case.
    ASSERT_EQ(split.size(), single.size()) << name;
    std::size_t first = 0;
    while (first < split.size() && split[first] == single[first]) ++first;
    // The scan stops at the first mismatch, so reaching the full size means that all bytes agree.
    // EXPECT lets the remaining pool sizes run, which shows which thread counts differ.
    EXPECT_EQ(first, split.size()) << name << " differs at byte " << first << " with " << threads
                                   << " threads";
  }
}

// Halving rounds up to 259 chroma rows in the conversion tests, the last of them belonging to a
// single luma row.
constexpr int kWidth = 1023, kHeight = 517;  // odd both ways, several bands
// 1023 rounded up to a multiple of 16. Buffers and strides use this width, so that a function
// writing the full 1024 pixels of a row stays inside its row.
constexpr int kPadded = 1024;                // processed width of the W16 functions

using ToPlanarFn = void (*)(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t,
                            int32_t, int32_t, int32_t);
using ToPackedFn = void (*)(uint8_t*, int32_t, const uint8_t*, const uint8_t*, const uint8_t*,
                            int32_t, int32_t, int32_t, int32_t, int32_t);

// bytesPerPixel sizes the packed side: 3 gives a stride of 1024 * 3 = 3072 bytes.
struct PlanarCase {
  const char* name;
  ToPlanarFn fn;
  int bytesPerPixel;
};
struct PackedCase {
  const char* name;
  ToPackedFn fn;
  int bytesPerPixel;
};

TEST(SplitFramesThreads, ConversionsToPlanar) {
  const PlanarCase cases[] = {
      {"RGB24ToYV12", RGB24ToYV12, 3},   {"RGB32ToYV12", RGB32ToYV12, 4},
      {"ABGRToYV12", ABGRToYV12, 4},     {"ARGBToYV12", ARGBToYV12, 4},
      {"RGBAToYV12", RGBAToYV12, 4},     {"RGB555ToYV12", RGB555ToYV12, 2},
      {"RGB565ToYV12", RGB565ToYV12, 2}, {"YUY2ToYV12", YUY2ToYV12, 2},
      {"UYVYToYV12", UYVYToYV12, 2},
  };
  test::Rng rng(test::TestSeed());
  for (const PlanarCase& c : cases) {
    const int stride = kPadded * c.bytesPerPixel;
    const Bytes packed = test::RandomBytes(rng, static_cast<std::size_t>(stride) * kHeight);
    // Both directions read the same packed input; only the flip argument changes.
    for (int flip : {0, 1}) {
      ExpectSameOnEveryPool(std::string(c.name) + (flip ? " flipped" : ""), [&] {
        const int chromaRows = (kHeight + 1) / 2;
        // Holds Y, U and V one after the other: 1024 * 517 + 2 * 512 * 259 = 794624 bytes. The
        // zero fill gives bytes that the function leaves alone the same value in each run.
        Bytes out(std::size_t{kPadded} * kHeight + 2 * std::size_t{kPadded / 2} * chromaRows, 0);
        uint8_t* y = out.data();
        uint8_t* u = y + std::size_t{kPadded} * kHeight;
        uint8_t* v = u + std::size_t{kPadded / 2} * chromaRows;
        c.fn(packed.data(), stride, y, u, v, kPadded, kPadded / 2, kWidth, kHeight, flip);
        return out;
      });
    }
  }
}

TEST(SplitFramesThreads, ConversionsToPacked) {
  const PackedCase cases[] = {
      {"YV12ToRGB32", YV12ToRGB32, 4},   {"YV12ToRGB24", YV12ToRGB24, 3},
      {"YV12ToABGR", YV12ToABGR, 4},     {"YV12ToARGB", YV12ToARGB, 4},
      {"YV12ToRGBA", YV12ToRGBA, 4},     {"YV12ToRGB555", YV12ToRGB555, 2},
      {"YV12ToRGB565", YV12ToRGB565, 2}, {"YV12ToYUY2", YV12ToYUY2, 2},
      {"YV12ToUYVY", YV12ToUYVY, 2},
  };
  // Each test adds its own offset to the seed, so the tests draw different inputs while one seed
  // still reproduces them all.
  test::Rng rng(test::TestSeed() + 1);
  const int chromaRows = (kHeight + 1) / 2;
  // One set of planes serves all the packed formats, since the converters take them as const
  // input.
  const Bytes y = test::RandomBytes(rng, std::size_t{kPadded} * kHeight);
  const Bytes u = test::RandomBytes(rng, std::size_t{kPadded / 2} * chromaRows);
  const Bytes v = test::RandomBytes(rng, std::size_t{kPadded / 2} * chromaRows);
  for (const PackedCase& c : cases) {
    for (int flip : {0, 1}) {
      ExpectSameOnEveryPool(std::string(c.name) + (flip ? " flipped" : ""), [&] {
        const int stride = kPadded * c.bytesPerPixel;
        // A fresh zeroed buffer per run keeps the result of an earlier pool size from hiding rows
        // that a later run fails to write.
        Bytes out(static_cast<std::size_t>(stride) * kHeight, 0);
        c.fn(out.data(), stride, y.data(), u.data(), v.data(), kPadded, kPadded / 2, kWidth, kHeight,
             flip);
        return out;
      });
    }
  }
}

TEST(SplitFramesThreads, ConversionsToRgb32) {
  test::Rng rng(test::TestSeed() + 2);
  // These functions take no stride, so rows are tight at 1023 pixels and there is no padding to
  // absorb a write past the end of a row: it would land in the next one.
  const std::size_t pixels = std::size_t{kWidth} * kHeight;
  const Bytes rgb24 = test::RandomBytes(rng, pixels * 3);
  const Bytes words = test::RandomBytes(rng, pixels * 2);
  // Two random bytes form one 16-bit pixel. The vector's heap storage is aligned well enough for
  // uint16_t.
  const auto* src16 = reinterpret_cast<const uint16_t*>(words.data());
  for (int flip : {0, 1}) {
    ExpectSameOnEveryPool(flip ? "RGB24ToRGB32 flipped" : "RGB24ToRGB32", [&] {
      Bytes out(pixels * 4, 0);
      RGB24ToRGB32(rgb24.data(), out.data(), kWidth, kHeight, flip);
      return out;
    });
  }
  ExpectSameOnEveryPool("RGB555ToRGB32", [&] {
    Bytes out(pixels * 4, 0);
    RGB555ToRGB32(src16, out.data(), kWidth, kHeight);
    return out;
  });
  ExpectSameOnEveryPool("RGB565ToRGB32", [&] {
    Bytes out(pixels * 4, 0);
    RGB565ToRGB32(src16, out.data(), kWidth, kHeight);
    return out;
  });
}

// A frame of `format` at kWidth x kHeight in one buffer with tight rows: plane
// offsets and strides as the format sizes them (chroma ceil(w/2), ceil(h/2)).
struct TightFrame {
  // The plane pointers in frame point into bytes. Moving a TightFrame keeps them valid, because
  // the heap storage moves along with the vector; a copy's frame would still point into the
  // source's bytes.
  Bytes bytes;
  LC2Frame frame{};
};

TightFrame MakeTight(LC2PixelFormat format, test::Rng* rng) {
  // Chroma sizes round up: 1023 x 517 gives 512 x 259.
  const int w = kWidth, h = kHeight, cw = (w + 1) / 2, ch = (h + 1) / 2;
  struct Plane {
    std::ptrdiff_t stride;
    int rows;
  };
  // Up to three planes of (stride, rows).
  auto layout = [&]() -> std::vector<Plane> {
    switch (format) {
      case LC2_FMT_I420: case LC2_FMT_YV12: return {{w, h}, {cw, ch}, {cw, ch}};
      // The second plane interleaves U and V, hence two bytes for each chroma column: 1024 per
      // row.
      case LC2_FMT_NV12: case LC2_FMT_NV21: return {{w, h}, {2 * cw, ch}};
      case LC2_FMT_I422: return {{w, h}, {cw, h}, {cw, h}};
      case LC2_FMT_I444: return {{w, h}, {w, h}, {w, h}};
      // Two pixels share 4 bytes, so an odd width still takes a whole last group: 512 groups make
      // 2048 bytes, not 2046.
      case LC2_FMT_YUY2: case LC2_FMT_UYVY: return {{4 * cw, h}};
      case LC2_FMT_GRAY8: return {{w, h}};
      case LC2_FMT_BGR24: case LC2_FMT_RGB24: return {{3 * w, h}};
      case LC2_FMT_RGB565LE: case LC2_FMT_RGB555LE: return {{2 * w, h}};
      // The 4-byte RGB formats, such as BGRA and ARGB, end up here. A new format of another size
      // needs a case of its own, or its plane is laid out wrongly.
      default: return {{4 * w, h}};
    }
  };
  const std::vector<Plane> planes = layout();
  std::size_t total = 0;
  // For I420 this is 1023 * 517 + 2 * 512 * 259 = 794107 bytes.
  for (const Plane& p : planes) total += static_cast<std::size_t>(p.stride) * p.rows;
  TightFrame t;
  t.bytes = test::RandomBytes(*rng, total);
  t.frame.format = format;
  t.frame.width = w;
  t.frame.height = h;
  std::size_t at = 0;
  for (std::size_t i = 0; i < planes.size(); ++i) {
    // Planes follow each other without gaps, so each one starts where the rows of the one before
    // it end.
    t.frame.data[i] = t.bytes.data() + at;
    t.frame.stride[i] = planes[i].stride;
    at += static_cast<std::size_t>(planes[i].stride) * planes[i].rows;
  }
  return t;
}

TEST(SplitFramesThreads, ColourAccurateConversions) {
  constexpr LC2Colour k601{LC2_MATRIX_BT601, LC2_RANGE_LIMITED}, k601Full{LC2_MATRIX_BT601, LC2_RANGE_FULL};
  constexpr LC2Colour k709{LC2_MATRIX_BT709, LC2_RANGE_LIMITED}, k2020{LC2_MATRIX_BT2020, LC2_RANGE_LIMITED};
  struct Pair {
    LC2PixelFormat from, to;
    LC2Colour fromColour, toColour;  // of the YUV sides
  };
  // The pairs cover YUV to RGB, RGB to YUV, YUV to YUV and RGB to RGB. I420 to I444 is the one
  // with different colours on its two sides, BT.601 in and BT.709 out, so the matrix changes as
  // well as the layout.
  const Pair pairs[] = {
      {LC2_FMT_I420, LC2_FMT_BGRA, k709, k709},       {LC2_FMT_NV12, LC2_FMT_RGB24, k601Full, k601Full},
      {LC2_FMT_BGRA, LC2_FMT_NV21, k2020, k2020},     {LC2_FMT_RGB565LE, LC2_FMT_I420, k709, k709},
      {LC2_FMT_YUY2, LC2_FMT_I444, k601, k601},       {LC2_FMT_I422, LC2_FMT_YV12, k709, k709},
      {LC2_FMT_NV21, LC2_FMT_I420, k709, k709},       {LC2_FMT_I420, LC2_FMT_I444, k601, k709},
      {LC2_FMT_ARGB, LC2_FMT_RGB555LE, k601, k601},
  };
  test::Rng rng(test::TestSeed() + 8);
  for (const Pair& p : pairs) {
    // Built outside the producer, so that all runs of a pair convert the same source.
    const TightFrame src = MakeTight(p.from, &rng);
    ExpectSameOnEveryPool("LC2ConvertFrame " + std::to_string(p.from) + " -> " + std::to_string(p.to), [&] {
      TightFrame dst = MakeTight(p.to, &rng);
      // MakeTight fills the destination with new random bytes on each run. Without this reset, a
      // byte the conversion does not write would differ between runs and look like a threading
      // error.
      std::fill(dst.bytes.begin(), dst.bytes.end(), 0);
      if (LC2ConvertFrame(&src.frame, &p.fromColour, &dst.frame, &p.toColour) != LC2_OK) return Bytes{};
      return dst.bytes;
    });
  }
}

// Passed to the compositor as its tick function. A constant result keeps elapsed time from
// becoming a difference between runs.
uint32_t FixedTick() { return 0; }

TEST(SplitFramesThreads, Overlay) {
  test::Rng rng(test::TestSeed() + 3);
  constexpr int kOverlayW = 320, kOverlayH = 180;
  Bytes overlay(std::size_t{kOverlayW} * kOverlayH * 4);
  for (std::size_t i = 0; i < overlay.size(); i += 4) {  // premultiplied: colour <= alpha
    // About a quarter of the pixels are forced to alpha 0, and the rest take any alpha from 0 to
    // 255.
    const uint8_t a = static_cast<uint8_t>(rng.Uniform(0, 3) == 0 ? 0 : rng.Uniform(0, 255));
    // The upper bound is the pixel's own alpha: with a = 100 each colour lies in 0 to 100, and
    // with a = 0 the range shrinks to 0 alone.
    for (int c = 0; c < 3; ++c) overlay[i + c] = static_cast<uint8_t>(rng.Uniform(0, a));
    overlay[i + 3] = a;
  }
  tagBITMAP record = test::Rgb32Bitmap(overlay.data(), kOverlayW, kOverlayH);
  // The list holds the address of record, so record has to stay in place until the last run is
  // done.
  const std::vector<tagBITMAP*> overlays = {&record};
  const Bytes frame = test::RandomBytes(rng, std::size_t{kWidth} * kHeight * 4);
  ExpectSameOnEveryPool("CVideoBgMgr::DoFilter", [&] {
    CVideoBgMgr compositor(FixedTick);
    // DoFilter changes the frame in place, so each run starts from its own copy.
    Bytes out = frame;
    if (!compositor.Initial(&overlays, 100, kOverlayW, kOverlayH) ||
        !compositor.DoFilter(out.data(), kWidth, kHeight))
      return Bytes{};
    return out;
  });
}

TEST(SplitFramesThreads, NewScaleEveryPixelSizeBothWays) {
  test::Rng rng(test::TestSeed() + 4);
  struct Geometry {
    unsigned sw, sh, dw, dh;
  };
  for (unsigned bpp : {1u, 3u, 4u}) {
    // The last: too few destination rows for a band per thread.
    for (Geometry g : {Geometry{643, 361, 1283, 723}, Geometry{1283, 723, 641, 363}, Geometry{1283, 723, 641, 101}}) {
      // Source rows are tight; the stride passed to Scale is the same sw * bpp, for example 643 *
      // 4 = 2572 bytes.
      const Bytes src = test::RandomBytes(rng, std::size_t{g.sw} * g.sh * bpp);
      ExpectSameOnEveryPool("CNewScale " + std::to_string(bpp) + " bytes " + std::to_string(g.sw) + " -> " +
                                std::to_string(g.dw),
                            [&] {
                              // A new scaler for each run, so nothing loaded under one pool size
                              // carries over to the next.
                              CNewScale scaler;
                              if (!scaler.Init(g.sw, g.sh, g.dw, g.dh, bpp)) return Bytes{};
                              // Rounded sizes: multiples of 4.
                              Bytes out(std::size_t{g.dw & ~3u} * (g.dh & ~3u) * bpp, 0);
                              if (!scaler.Scale(src.data(), g.sw * bpp, out.data())) return Bytes{};
                              // The working copy loaded by Scale replays to the same bytes.
                              Bytes again(out.size(), 0);
                              // The replay function has to match the pixel size given to Init:
                              // ScaleI for 1 byte, ScaleIII for 3 and ScaleIV for 4.
                              const bool replayed = bpp == 1   ? scaler.ScaleI(again.data())
                                                    : bpp == 3 ? scaler.ScaleIII(again.data())
                                                               : scaler.ScaleIV(again.data());
                              if (!replayed) return Bytes{};
                              // Both results are returned in one vector, so the replay is compared
                              // across pools too. For 1283 x 723 at 4 bytes, each half is 1280 *
                              // 720 * 4 = 3686400 bytes, and a difference reported at or past that
                              // offset lies in the replay.
                              out.insert(out.end(), again.begin(), again.end());
                              return out;
                            });
    }
  }
}

TEST(SplitFramesThreads, PlanarAndPackedResizers) {
  test::Rng rng(test::TestSeed() + 5);
  // 4:2:0 input of 1282 * 722 * 3 / 2 = 1388406 bytes. The source and target sizes are all even,
  // so the division is exact and no chroma size needs rounding.
  const Bytes planar = test::RandomBytes(rng, std::size_t{1282} * 722 * 3 / 2);
  // Up (bands reread rows past their own), down by about 2 and 3 (rows no
  // output reads), and one axis unchanged.
  for (auto [dw, dh] : {std::pair{1920, 1080}, std::pair{642, 362}, std::pair{430, 240}, std::pair{900, 722},
                        std::pair{1282, 400}}) {
    // C++17 lambdas cannot capture structured bindings, so dw and dh are copied into captures of
    // the same names.
    ExpectSameOnEveryPool("CYV12PlaneResize -> " + std::to_string(dw) + "x" + std::to_string(dh), [&, dw = dw, dh = dh] {
      CYV12PlaneResize resizer;
      Bytes out(static_cast<std::size_t>(dw) * dh * 3 / 2, 0);
      if (!resizer.ResizeFrame(planar.data(), 1282, 722, out.data(), dw, dh)) return Bytes{};
      return out;
    });
  }
  const Bytes rgb32 = test::RandomBytes(rng, std::size_t{1283} * 721 * 4);
  ExpectSameOnEveryPool("CCovRGBYV12Resize RGB32", [&] {
    CCovRGBYV12Resize resizer;
    const _VIFHead src{1, 1283, 721}, dst{1, 1923, 1081};
    if (!resizer.Init(&src, &dst, 0)) return Bytes{};
    // The output buffer is sized for 1923 x 1081 rounded down to multiples of 4, that is 1920 x
    // 1080.
    Bytes out(std::size_t{1920} * 1080 * 4, 0);
    if (!resizer.Convert(rgb32.data(), out.data())) return Bytes{};
    return out;
  });
}

#if LUMOCONV2_TEST_STD_THREAD  // the C++ runtime has std::thread
// Host threads sharing a pool, each scaling and resizing with objects of its
// own, get the bytes of one thread (the threads' scratch areas are per call).
TEST(SplitFramesThreads, ScalersOfSeveralHostThreadsShareAPool) {
  test::Rng rng(test::TestSeed() + 9);
  const Bytes packed = test::RandomBytes(rng, std::size_t{643} * 361 * 4);
  const Bytes planar = test::RandomBytes(rng, std::size_t{1282} * 722 * 3 / 2);
  // Each call makes its own scaler and output, and the hosts share only the const input. The
  // target 1283 x 723 yields 1280 x 720 pixels.
  const auto scale = [&] {
    CNewScale scaler;
    Bytes out(std::size_t{1280} * 720 * 4, 0);
    if (!scaler.Init(643, 361, 1283, 723, 4) || !scaler.Scale(packed.data(), 643 * 4, out.data())) return Bytes{};
    return out;
  };
  const auto resize = [&] {
    CYV12PlaneResize resizer;
    Bytes out(std::size_t{1920} * 1080 * 3 / 2, 0);
    if (!resizer.ResizeFrame(planar.data(), 1282, 722, out.data(), 1920, 1080)) return Bytes{};
    return out;
  };
  // The expected results are made before the pool exists. They must not be empty: a call that
  // fails returns an empty vector, which would otherwise compare equal.
  const Bytes scaled = scale(), resized = resize();
  ASSERT_FALSE(scaled.empty());
  ASSERT_FALSE(resized.empty());
  ThreadPool pool(4);
  // Hosts count mismatches here instead of asserting in their own threads; the total is checked
  // once they have all been joined.
  std::atomic<int> mismatches{0};
  std::vector<std::thread> hosts;
  for (int h = 0; h < 3; ++h) {
    hosts.emplace_back([&, h] {
      // Opened inside the host's own function, so each host enters and leaves the shared pool by
      // itself.
      UseThreads scope(pool);
      for (int round = 0; round < 4; ++round) {
        // The parity makes neighbouring hosts alternate: host 0 resizes in rounds 0 and 2 and
        // scales in 1 and 3, host 1 does the reverse. That lets the two kinds of work meet in the
        // pool. In total 3 * 4 = 12 results are checked.
        const bool same = (h + round) % 2 ? scale() == scaled : resize() == resized;
        if (!same) mismatches.fetch_add(1);
      }
    });
  }
  // Joining comes before the pool and the vectors go out of scope, since the hosts use them by
  // reference.
  for (std::thread& t : hosts) t.join();
  EXPECT_EQ(mismatches.load(), 0);
}
#endif

// Runs `type` under `flags` on two frames, masks of another size than the frame
// (so they are refitted), on a frame whose pixel count leaves a remainder.
void ExpectTypeSameOnEveryPool(int type, CpuFeatureFlags flags) {
  test::Rng rng(test::TestSeed() + 6);
  constexpr int kMaskW = 320, kMaskH = 240;
  std::vector<Bytes> maskPixels;
  // Sized once up front, because masks keeps pointers to the elements and a later reallocation
  // would leave them dangling.
  std::vector<tagBITMAP> records(FilterTypeAt(type).maskCount);
  std::vector<tagBITMAP*> masks;
  for (tagBITMAP& r : records) {
    // When maskPixels grows it moves its inner vectors, whose heap storage stays where it is, so
    // addresses handed out for earlier masks remain good.
    maskPixels.push_back(test::RandomBytes(rng, std::size_t{kMaskW} * kMaskH * 4));
    r = test::Rgb32Bitmap(maskPixels.back().data(), kMaskW, kMaskH);
    masks.push_back(&r);
  }
  // 1023 * 517 = 528891 pixels, 3 more than a multiple of 8.
  const Bytes frame = test::RandomBytes(rng, std::size_t{kWidth} * kHeight * 4);
  ExpectSameOnEveryPool("type " + std::to_string(type) + " flags " + std::to_string(flags), [&] {
    // The engine is built inside the producer, so fitted masks and tables are made anew under each
    // pool size.
    CDFSFilter engine(flags);
    Bytes out = frame;
    if (!engine.Initial(static_cast<DFS::FilterType>(type), &masks, kMaskW, kMaskH) ||
        !engine.DoFilter(out.data(), kWidth, kHeight))
      return Bytes{};
    // A second frame: the fitted masks and warp tables are reused.
    if (!engine.DoFilter(out.data(), kWidth, kHeight)) return Bytes{};
    // The second pass works on the output of the first, so the returned bytes depend on both
    // passes.
    return out;
  });
}

constexpr CpuFeatureFlags kAllFlags = CPU_MMX | CPU_MMXEXT | CPU_SSE | CPU_SSE2;

// 18 types at 4 flag sets with 5 runs each make 360 runs of two frames. The suite name differs
// from the others, so a gtest filter of SplitFramesThreads.* leaves this long test out.
TEST(SplitFrames, EveryFilterTypeAtEveryFlagSet) {
  for (int type = 1; type <= 18; ++type)
    for (CpuFeatureFlags flags : {0u, unsigned{CPU_MMX}, unsigned{CPU_MMX | CPU_MMXEXT | CPU_SSE}, kAllFlags})
      ExpectTypeSameOnEveryPool(type, flags);
}

// One look of each kernel family and the warps, for the ThreadSanitizer job.
TEST(SplitFramesThreads, OneLookOfEachFamily) {
  // 8 types at a single flag set: 40 runs instead of 360.
  for (int type : {1, 3, 8, 10, 11, 13, 16, 18}) ExpectTypeSameOnEveryPool(type, kAllFlags);
}

// A panning, noisy sequence through both filters at both complexities; odd
// sizes keep partial blocks at the right and bottom.
TEST(SplitFramesThreads, DenoiserSequences) {
  constexpr int kW = 725, kH = 483;
  const std::size_t frameBytes = std::size_t{kW} * kH * 3 / 2;
  test::Rng rng(test::TestSeed() + 7);
  // The scene is 16 pixels larger than the frame each way, which leaves room for the pan. The
  // largest shifts used are 8 columns (2 * 4) and 2 rows.
  const Bytes scene = test::RandomBytes(rng, std::size_t{kW + 16} * (kH + 16));
  std::vector<Bytes> frames;
  for (int f = 0; f < 5; ++f) {
    Bytes frame(frameBytes);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // Halving gives 0 to 127, so with the offset and the noise v lies in 58 to 197 and the
        // cast to a byte cannot wrap.
        const int v = scene[static_cast<std::size_t>(y + f % 3) * (kW + 16) + x + 2 * f] / 2 + 64 + rng.Uniform(-6, 6);
        frame[static_cast<std::size_t>(y) * kW + x] = static_cast<uint8_t>(v);
      }
    // The rest of the frame is chroma: noise around 128 that takes no part in the pan.
    for (std::size_t i = std::size_t{kW} * kH; i < frameBytes; ++i) frame[i] = static_cast<uint8_t>(rng.Uniform(120, 136));
    frames.push_back(frame);
  }
  for (int mmx : {0, 1}) {
    for (int complexity : {0, 1}) {
      ExpectSameOnEveryPool("CVideoFilter mmx " + std::to_string(mmx) + " complexity " + std::to_string(complexity),
                            [&] {
                              // One filter sees the whole sequence in order, and a new one is made
                              // for each run so that all runs start from the same state.
                              CVideoFilter filter(mmx, complexity);
                              Bytes out;
                              for (const Bytes& input : frames) {
                                Bytes frame = input;
                                // Only frames the temporal filter accepts go on to the spatial one
                                // and into the output. If the number accepted changed with the
                                // pool, the size check would show it; if none were accepted, the
                                // empty result would fail the test.
                                if (filter.DoTempalFilter(frame.data(), kW, kH, CT_YV12)) {
                                  filter.DoSpaceFilter(frame.data(), kW, kH);
                                  out.insert(out.end(), frame.begin(), frame.end());
                                }
                              }
                              return out;
                            });
    }
  }
}

// The strength mode, spatial then temporal as in a pipeline, at a given and an
// estimated level: a pan whose step changes every frame, a square moving its
// own way, noise; enough blocks that the residuals are sampled on a grid.
TEST(SplitFramesThreads, DenoiserStrengthSequences) {
  const std::size_t frameBytes = std::size_t{kWidth} * kHeight * 3 / 2;
  const int sceneW = kWidth + 64, sceneH = kHeight + 64;
  test::Rng rng(test::TestSeed() + 19);
  const Bytes scene = test::RandomBytes(rng, std::size_t{sceneW} * sceneH);
  std::vector<Bytes> frames;
  // The increment raises f first, so the steps use the new frame number. Offsets (ox, oy) run
  // (0,0), (2,1), (5,3), (9,3), (10,4), (12,6), well inside the 64 extra columns and rows of the
  // scene.
  for (int f = 0, ox = 0, oy = 0; f < 6; ++f, ox += 1 + f % 4, oy += f % 3) {
    Bytes frame(frameBytes);
    auto level = [&](int x, int y) {
      // The 160 x 160 window moves 5 pixels right and 3 up per frame. Inside it the scene is read
      // at a fixed shift of 9 rows, without the pan, so its motion differs from that of the
      // background.
      const bool square = x >= 300 + 5 * f && x < 460 + 5 * f && y >= 200 - 3 * f && y < 360 - 3 * f;
      const std::size_t at = square ? static_cast<std::size_t>(y + 9) * sceneW + x
                                    : static_cast<std::size_t>(y + oy) * sceneW + x + ox;
      return scene[at];
    };
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        frame[static_cast<std::size_t>(y) * kWidth + x] =
            static_cast<uint8_t>(level(x, y) / 2 + 64 + rng.Uniform(-8, 8));
    // Chroma halves round down here, to 511 x 258 = 131838 bytes per plane, placed directly after
    // 528891 bytes of luma. Sampling level at (2x, 2y) makes the chroma follow the same motion,
    // with values from 92 to 163.
    const std::size_t luma = std::size_t{kWidth} * kHeight, chroma = std::size_t{kWidth / 2} * (kHeight / 2);
    for (int k = 0; k < 2; ++k)
      for (int y = 0; y < kHeight / 2; ++y)
        for (int x = 0; x < kWidth / 2; ++x)
          frame[luma + k * chroma + static_cast<std::size_t>(y) * (kWidth / 2) + x] =
              static_cast<uint8_t>(level(2 * x, 2 * y) / 4 + 96 + rng.Uniform(-4, 4));
    frames.push_back(frame);
  }
  for (float strength : {LC2_STRENGTH_AUTO, 5.0f}) {
    ExpectSameOnEveryPool("CVideoFilter strength " + std::to_string(strength), [&] {
      // The strength is set before the first frame, so the whole sequence runs in one mode.
      CVideoFilter filter(1, 0);
      filter.SetStrength(strength);
      Bytes out;
      for (const Bytes& input : frames) {
        Bytes frame = input;
        // The temporal filter takes the spatially filtered frame, the reverse of the order in
        // DenoiserSequences.
        filter.DoSpaceFilter(frame.data(), kWidth, kHeight);
        // The spatial result is kept before the temporal filter changes the frame in place, so the
        // first reported difference falls in the earliest stage that diverged.
        out.insert(out.end(), frame.begin(), frame.end());
        if (filter.DoTempalFilter(frame.data(), kWidth, kHeight, CT_YV12))
          out.insert(out.end(), frame.begin(), frame.end());
      }
      return out;
    });
  }
}

}  // namespace
}  // namespace lumoconv2
