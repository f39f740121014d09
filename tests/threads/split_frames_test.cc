// Operations give the same bytes whether their frame runs on one thread or is
// split over pools of 1, 2, 3 and 7 threads (odd sizes, so bands end unevenly).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lumoconv2/convert.h"
#include "lumoconv2/threads.h"
#include "lumoconv2/video_bg_mgr.h"
#include "support/random.h"

namespace lumoconv2 {
namespace {

using Bytes = std::vector<uint8_t>;

// Runs `produce` without a pool and under each pool size; every run must give
// the bytes of the first.
void ExpectSameOnEveryPool(const std::string& name, const std::function<Bytes()>& produce) {
  const Bytes single = produce();
  ASSERT_FALSE(single.empty()) << name;
  for (int threads : {1, 2, 3, 7}) {
    ThreadPool pool(threads);
    UseThreads scope(pool);
    const Bytes split = produce();
    ASSERT_EQ(split.size(), single.size()) << name;
    std::size_t first = 0;
    while (first < split.size() && split[first] == single[first]) ++first;
    EXPECT_EQ(first, split.size()) << name << " differs at byte " << first << " with " << threads
                                   << " threads";
  }
}

constexpr int kWidth = 1023, kHeight = 517;  // odd both ways, several bands
constexpr int kPadded = 1024;                // processed width of the W16 functions

using ToPlanarFn = void (*)(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t,
                            int32_t, int32_t, int32_t);
using ToPackedFn = void (*)(uint8_t*, int32_t, const uint8_t*, const uint8_t*, const uint8_t*,
                            int32_t, int32_t, int32_t, int32_t, int32_t);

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
    for (int flip : {0, 1}) {
      ExpectSameOnEveryPool(std::string(c.name) + (flip ? " flipped" : ""), [&] {
        const int chromaRows = (kHeight + 1) / 2;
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
  test::Rng rng(test::TestSeed() + 1);
  const int chromaRows = (kHeight + 1) / 2;
  const Bytes y = test::RandomBytes(rng, std::size_t{kPadded} * kHeight);
  const Bytes u = test::RandomBytes(rng, std::size_t{kPadded / 2} * chromaRows);
  const Bytes v = test::RandomBytes(rng, std::size_t{kPadded / 2} * chromaRows);
  for (const PackedCase& c : cases) {
    for (int flip : {0, 1}) {
      ExpectSameOnEveryPool(std::string(c.name) + (flip ? " flipped" : ""), [&] {
        const int stride = kPadded * c.bytesPerPixel;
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
  const std::size_t pixels = std::size_t{kWidth} * kHeight;
  const Bytes rgb24 = test::RandomBytes(rng, pixels * 3);
  const Bytes words = test::RandomBytes(rng, pixels * 2);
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

uint32_t FixedTick() { return 0; }

TEST(SplitFramesThreads, Overlay) {
  test::Rng rng(test::TestSeed() + 3);
  constexpr int kOverlayW = 320, kOverlayH = 180;
  Bytes overlay(std::size_t{kOverlayW} * kOverlayH * 4);
  for (std::size_t i = 0; i < overlay.size(); i += 4) {  // premultiplied: colour <= alpha
    const uint8_t a = static_cast<uint8_t>(rng.Uniform(0, 3) == 0 ? 0 : rng.Uniform(0, 255));
    for (int c = 0; c < 3; ++c) overlay[i + c] = static_cast<uint8_t>(rng.Uniform(0, a));
    overlay[i + 3] = a;
  }
  tagBITMAP record{};
  record.bmWidth = kOverlayW;
  record.bmHeight = kOverlayH;
  record.bmWidthBytes = kOverlayW * 4;
  record.bmPlanes = 1;
  record.bmBitsPixel = 32;
  record.bmBits = overlay.data();
  const std::vector<tagBITMAP*> overlays = {&record};
  const Bytes frame = test::RandomBytes(rng, std::size_t{kWidth} * kHeight * 4);
  ExpectSameOnEveryPool("CVideoBgMgr::DoFilter", [&] {
    CVideoBgMgr compositor(FixedTick);
    Bytes out = frame;
    if (!compositor.Initial(&overlays, 100, kOverlayW, kOverlayH) ||
        !compositor.DoFilter(out.data(), kWidth, kHeight))
      return Bytes{};
    return out;
  });
}

}  // namespace
}  // namespace lumoconv2
