/*
 * Checks the overlay compositor by loading sets of 32-bit overlays with Initial, running DoFilter
 * over a frame and comparing the bytes with hand-worked values or with a plain scalar model.
 * ModelFit produces the overlay expected at a new frame size and ModelComposite blends it bottom
 * row first, so the two chain for refit cases. Time comes from a fake tick counter shared by the
 * tests, which must be set before Initial as well as before DoFilter wherever the animation
 * matters. The last test compares the row blend's implementations directly, without the
 * compositor.
 */
#include "lumoconv2/video_bg_mgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "lumoconv2/new_scale.h"
#include "background/overlay_blend.h"
#include "support/bitmap.h"
#include "support/compare.h"
#include "support/impl_checker.h"
#include "support/random.h"

namespace lumoconv2::test {
namespace {

// Tests with a positive period set this themselves; those with period 0 do not depend on the value
// an earlier test left here.
uint32_t g_ticks = 0;
uint32_t FakeTicks() { return g_ticks; }

using Pixels = std::vector<uint8_t>;

// The record describes the buffer owned by pixels. Moving an Overlay, as a growing vector does,
// keeps that buffer and so the record's pointer; a copy's record would still point at the
// original's pixels.
struct Overlay {
  Pixels pixels;
  tagBITMAP record{};
  Overlay(int width, int height, Pixels p) : pixels(std::move(p)) {
    record = test::Rgb32Bitmap(pixels.data(), width, height);
  }
};

// Rows are packed without padding, in byte order b, g, r, a. Because all rows are equal, tests
// using it can ignore the vertical flip.
Pixels Solid(int width, int height, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  Pixels p(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < p.size(); i += 4) {
    p[i] = b;
    p[i + 1] = g;
    p[i + 2] = r;
    p[i + 3] = a;
  }
  return p;
}

// Overlay pixels in runs: transparent (colour bytes left random), opaque, or
// random alpha with premultiplied colours.
Pixels MixedOverlay(Rng& rng, size_t pixels) {
  Pixels p(pixels * 4);
  size_t i = 0;
  while (i < pixels) {
    // Mode 0 keeps random colours under alpha 0, so an implementation that adds them anyway is
    // caught.
    const int mode = rng.Uniform(0, 2);
    const size_t run = static_cast<size_t>(rng.Uniform(1, 80));
    // Runs ignore row ends and are cut only at the end of the image, so they start at varying
    // columns.
    for (size_t k = 0; k < run && i < pixels; ++k, ++i) {
      uint8_t* px = &p[i * 4];
      const uint8_t a = mode == 0 ? 0 : mode == 1 ? 255 : rng.Byte();
      // Colours up to a keep the blend from wrapping: a frame byte of 255 leaves 255 - a, and at
      // most a is added. At alpha 128 that is 127 + 128 = 255.
      for (int c = 0; c < 3; ++c) px[c] = mode == 0 ? rng.Byte() : static_cast<uint8_t>(rng.Uniform(0, a));
      px[3] = a;
    }
  }
  return p;
}

// Independent model: frame row r under overlay row height - 1 - r.
Pixels ModelComposite(const Pixels& frame, const Pixels& overlay, int width, int height) {
  Pixels out = frame;
  for (int r = 0; r < height; ++r) {
    for (int x = 0; x < width; ++x) {
      uint8_t* f = &out[(static_cast<size_t>(r) * width + x) * 4];
      const uint8_t* m = &overlay[(static_cast<size_t>(height - 1 - r) * width + x) * 4];
      const int a = m[3];
      for (int c = 0; c < 4; ++c) {
        // This case needs its own branch: the formula at alpha 0 would give f + m and let the
        // ignored colour bytes through. At alpha 255 the formula already yields m, since f * 1 >>
        // 8 is 0.
        if (a == 0) continue;
        f[c] = a == 255 ? m[c] : static_cast<uint8_t>(((f[c] * (256 - a)) >> 8) + m[c]);
      }
    }
  }
  return out;
}

// The overlay fitted to width x height: the scaler's output (sizes rounded down
// to multiples of 4) with the missing columns and rows repeating the last ones.
Pixels ModelFit(const Pixels& src, int srcWidth, int srcHeight, int width, int height) {
  // The real scaler is used here, so this model checks the choice of source and the padding, not
  // the scaling arithmetic itself.
  CNewScale scaler;
  EXPECT_TRUE(scaler.Init(srcWidth, srcHeight, width, height, 4));
  // For 18 x 17 the scaler fills 16 x 16, then columns 16 and 17 repeat column 15 and row 16
  // repeats row 15. Both sides must be at least 4, or there would be no last column or row to
  // repeat.
  const int fw = width & ~3, fh = height & ~3;
  Pixels scaled(static_cast<size_t>(fw) * fh * 4);
  EXPECT_TRUE(scaler.Scale(src.data(), srcWidth * 4u, scaled.data()));
  Pixels out(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      std::memcpy(&out[(static_cast<size_t>(y) * width + x) * 4],
                  &scaled[(static_cast<size_t>(y < fh ? y : fh - 1) * fw + (x < fw ? x : fw - 1)) * 4], 4);
  return out;
}

// The pointers refer to elements of the given vector, so call this after the last emplace_back;
// later growth would leave them dangling. Changing a record's fields afterwards still shows
// through.
std::vector<tagBITMAP*> Records(std::vector<Overlay>& overlays) {
  std::vector<tagBITMAP*> v;
  for (Overlay& o : overlays) v.push_back(&o.record);
  return v;
}

TEST(VideoBgMgr, InitialRefusesSmallSizesAndKeepsTheOverlays) {
  CVideoBgMgr mgr(FakeTicks);
  std::vector<Overlay> ov;
  ov.emplace_back(16, 16, Solid(16, 16, 1, 2, 3, 255));
  const auto records = Records(ov);
  ASSERT_TRUE(mgr.Initial(&records, 0, 16, 16));
  // A null vector at a valid size would turn the compositor off, so the overlay still drawn below
  // shows that the size is refused before the old set is dropped.
  for (auto size : {std::pair{15, 480}, {480, 15}, {0, 0}, {-16, 16}})
    EXPECT_FALSE(mgr.Initial(nullptr, 0, size.first, size.second)) << size.first << "x" << size.second;
  Pixels frame = Solid(16, 16, 9, 9, 9, 9);
  ASSERT_TRUE(mgr.DoFilter(frame.data(), 16, 16));
  EXPECT_TRUE(SameBytes(ov[0].pixels, frame));
}

TEST(VideoBgMgr, NullOrEmptyVectorTurnsTheCompositorOff) {
  for (bool useNull : {true, false}) {
    CVideoBgMgr mgr(FakeTicks);
    std::vector<Overlay> ov;
    ov.emplace_back(16, 16, Solid(16, 16, 1, 2, 3, 255));
    const auto records = Records(ov);
    ASSERT_TRUE(mgr.Initial(&records, 0, 16, 16));
    const std::vector<tagBITMAP*> empty;
    EXPECT_TRUE(mgr.Initial(useNull ? nullptr : &empty, 0, 16, 16));
    // The frame differs from the 16 x 16 load size, so a set still in use would have to be
    // refitted and would show.
    const Pixels before = Solid(20, 20, 9, 8, 7, 6);
    Pixels frame = before;
    EXPECT_TRUE(mgr.DoFilter(frame.data(), 20, 20));  // any size: no refit, nothing drawn
    EXPECT_TRUE(SameBytes(before, frame)) << (useNull ? "null" : "empty");
  }
  // A compositor that was never loaded accepts even a 1 x 1 frame, which could not be fitted, but
  // still refuses a null one.
  CVideoBgMgr fresh;
  uint8_t pixel[4] = {1, 2, 3, 4};
  EXPECT_TRUE(fresh.DoFilter(pixel, 1, 1));
  EXPECT_FALSE(fresh.DoFilter(nullptr, 1, 1));
}

// Unusable records are refused, and the compositor stays off until the next
// successful Initial (no partly loaded set is ever drawn).
TEST(VideoBgMgr, UnusableRecordsLeaveTheCompositorOff) {
  struct Case {
    const char* name;
    void (*spoil)(tagBITMAP*);
  };
  const Case cases[] = {
      {"narrower", [](tagBITMAP* r) { r->bmWidth = 15; }},
      {"wider", [](tagBITMAP* r) { r->bmWidth = 17; }},
      {"taller", [](tagBITMAP* r) { r->bmHeight = 17; }},
      {"24 bits", [](tagBITMAP* r) { r->bmBitsPixel = 24; }},
      {"64 bits", [](tagBITMAP* r) { r->bmBitsPixel = 64; }},
      {"no pixels", [](tagBITMAP* r) { r->bmBits = nullptr; }},
  };
  for (const Case& c : cases) {
    // A valid set is loaded first, so the unchanged frame below proves that a failed load discards
    // the old overlays too.
    CVideoBgMgr mgr(FakeTicks);
    std::vector<Overlay> good;
    good.emplace_back(16, 16, Solid(16, 16, 1, 2, 3, 255));
    const auto goodRecords = Records(good);
    ASSERT_TRUE(mgr.Initial(&goodRecords, 0, 16, 16));

    std::vector<Overlay> ov;
    ov.emplace_back(16, 16, Solid(16, 16, 4, 5, 6, 255));
    ov.emplace_back(16, 16, Solid(16, 16, 7, 8, 9, 255));
    // Only the second record is spoiled: the first is usable alone, which would reveal a partly
    // loaded set being drawn.
    c.spoil(&ov[1].record);
    const auto records = Records(ov);
    EXPECT_FALSE(mgr.Initial(&records, 0, 16, 16)) << c.name;
    const Pixels before = Solid(16, 16, 50, 60, 70, 80);
    Pixels frame = before;
    EXPECT_TRUE(mgr.DoFilter(frame.data(), 16, 16)) << c.name;
    EXPECT_TRUE(SameBytes(before, frame)) << c.name;
  }
  // A null entry inside a non-empty vector is an error, unlike a null vector, which switches the
  // compositor off and succeeds.
  CVideoBgMgr mgr(FakeTicks);
  const std::vector<tagBITMAP*> nullRecord{nullptr};
  EXPECT_FALSE(mgr.Initial(&nullRecord, 0, 16, 16));
}

// Overlay k is a solid opaque colour k, so the composited frame names the slot.
class AnimationTest : public ::testing::Test {
 protected:
  // All three overlays are added before the records are taken, so the stored pointers stay valid
  // for the whole test.
  void SetUp() override {
    for (int k = 0; k < 3; ++k) overlays_.emplace_back(16, 16, Solid(16, 16, uint8_t(10 + k), 0, 0, 255));
    records_ = Records(overlays_);
  }
  // Returns the slot drawn at the given tick, read from the blue byte: 12 means slot 2. The frame
  // starts at zero, so -10 means that nothing was drawn.
  int SlotAt(CVideoBgMgr& mgr, uint32_t ticks) {
    g_ticks = ticks;
    Pixels frame(16 * 16 * 4, 0);
    EXPECT_TRUE(mgr.DoFilter(frame.data(), 16, 16));
    return frame[0] - 10;
  }
  std::vector<Overlay> overlays_;
  std::vector<tagBITMAP*> records_;
};

TEST_F(AnimationTest, PeriodStepsThroughTheOverlaysAndWraps) {
  // The expected slot is elapsed / 100 modulo 3: 299 gives 2, 300 wraps to 0, and 1000 gives 10 %
  // 3 = 1.
  const struct {
    uint32_t elapsed;
    int slot;
  } steps[] = {{0, 0}, {99, 0}, {100, 1}, {199, 1}, {200, 2}, {299, 2}, {300, 0}, {399, 0}, {400, 1}, {1000, 1}};
  // The second start lies 20 ms before the 32-bit tick counter wraps.
  for (uint32_t start : {12345u, 0xffffffecu}) {
    // With the second start, 99 ms later the counter reads 79; only an unsigned 32-bit difference
    // still yields 99.
    CVideoBgMgr mgr(FakeTicks);
    g_ticks = start;
    ASSERT_TRUE(mgr.Initial(&records_, 100, 16, 16));
    for (const auto& s : steps)
      EXPECT_EQ(s.slot, SlotAt(mgr, start + s.elapsed)) << "start " << start << " elapsed " << s.elapsed;
  }
}

TEST_F(AnimationTest, PeriodZeroOrNegativeAlwaysShowsTheFirst) {
  for (int period : {0, -1, -100}) {
    CVideoBgMgr mgr(FakeTicks);
    g_ticks = 500;
    ASSERT_TRUE(mgr.Initial(&records_, period, 16, 16));
    // Ticks before the start are included, where the unsigned difference becomes huge; the period
    // must be ruled out before it is used.
    for (uint32_t t : {500u, 600u, 700u, 0u, 0xffffffffu}) EXPECT_EQ(0, SlotAt(mgr, t)) << period << " at " << t;
  }
}

TEST_F(AnimationTest, InitialRestartsTheClock) {
  CVideoBgMgr mgr(FakeTicks);
  g_ticks = 0;
  ASSERT_TRUE(mgr.Initial(&records_, 100, 16, 16));
  EXPECT_EQ(2, SlotAt(mgr, 250));
  // SlotAt left the clock at 250, so this load starts there. Against the old start, tick 250 would
  // show slot 2 and tick 350 slot 0, instead of the 0 and 1 expected below.
  ASSERT_TRUE(mgr.Initial(&records_, 100, 16, 16));
  EXPECT_EQ(0, SlotAt(mgr, 250));
  EXPECT_EQ(1, SlotAt(mgr, 350));
}

TEST(VideoBgMgr, DefaultClockStaysOnTheFirstOverlayWithinAPeriod) {
  std::vector<Overlay> ov;
  ov.emplace_back(16, 16, Solid(16, 16, 10, 0, 0, 255));
  ov.emplace_back(16, 16, Solid(16, 16, 11, 0, 0, 255));
  const auto records = Records(ov);
  CVideoBgMgr mgr;
  // The real clock runs here, so the period is made far longer than the test can take.
  ASSERT_TRUE(mgr.Initial(&records, 1000000, 16, 16));  // 1000 s per overlay
  Pixels frame(16 * 16 * 4, 0);
  ASSERT_TRUE(mgr.DoFilter(frame.data(), 16, 16));
  EXPECT_EQ(10, frame[0]);
}

// Over frame pixel (200, 100, 0, 255); expectations worked by hand from
// ((f * (256 - a)) >> 8) + m per byte, modulo 256.
TEST(VideoBgMgr, PixelCases) {
  // In the last case 200 at alpha 128 leaves 100, and 100 + 255 = 355 is stored as 99: the sum
  // wraps rather than saturating.
  const struct {
    const char* name;
    uint8_t overlay[4];
    uint8_t want[4];
  } cases[] = {
      {"alpha 0 keeps the frame, colour bytes ignored", {90, 80, 70, 0}, {200, 100, 0, 255}},
      {"alpha 255 replaces all four bytes", {1, 2, 3, 255}, {1, 2, 3, 255}},
      {"half: 100 + 64, 50 + 64, 0 + 64, 127 + 128", {64, 64, 64, 128}, {164, 114, 64, 255}},
      {"alpha 1: 199 + 1, 99 + 0, 0 + 1, 254 + 1", {1, 0, 1, 1}, {200, 99, 1, 255}},
      {"alpha 254: 1 + 200, 0 + 3, 0 + 254, 1 + 254", {200, 3, 254, 254}, {201, 3, 254, 255}},
      {"not premultiplied: sums wrap", {255, 255, 255, 128}, {99, 49, 255, 255}},
  };
  // All cases share one overlay row, so n must not exceed w.
  const int w = 16, h = 16, n = static_cast<int>(std::size(cases));
  Pixels overlay = Solid(w, h, 0, 0, 0, 0), frame = Solid(w, h, 200, 100, 0, 255);
  // Overlay row 0 lies under frame row h - 1.
  for (int x = 0; x < n; ++x) std::memcpy(&overlay[x * 4], cases[x].overlay, 4);
  std::vector<Overlay> ov;
  ov.emplace_back(w, h, overlay);
  const auto records = Records(ov);
  CVideoBgMgr mgr(FakeTicks);
  ASSERT_TRUE(mgr.Initial(&records, 0, w, h));
  ASSERT_TRUE(mgr.DoFilter(frame.data(), w, h));
  for (int x = 0; x < n; ++x)
    EXPECT_TRUE(SameBytes(cases[x].want, &frame[(static_cast<size_t>(h - 1) * w + x) * 4], 4)) << cases[x].name;
  // Every overlay row but the first is transparent, so the frame's first h - 1 rows must come
  // through unchanged.
  const Pixels untouched = Solid(w, h - 1, 200, 100, 0, 255);
  EXPECT_TRUE(SameBytes(untouched.data(), frame.data(), untouched.size()));
}

// Each overlay row carries its index: frame row r must show overlay row h-1-r.
TEST(VideoBgMgr, TopFrameRowReceivesTheBottomOverlayRow) {
  // The sides differ, so mixing up width and height would show, and both indices fit in a byte.
  const int w = 16, h = 20;
  Pixels overlay(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &overlay[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(y);
      p[1] = static_cast<uint8_t>(x);
      p[2] = 0;
      p[3] = 255;
    }
  std::vector<Overlay> ov;
  ov.emplace_back(w, h, overlay);
  const auto records = Records(ov);
  CVideoBgMgr mgr(FakeTicks);
  ASSERT_TRUE(mgr.Initial(&records, 0, w, h));
  Pixels frame(overlay.size(), 0);
  ASSERT_TRUE(mgr.DoFilter(frame.data(), w, h));
  for (int r = 0; r < h; ++r) EXPECT_EQ(h - 1 - r, frame[static_cast<size_t>(r) * w * 4]) << "frame row " << r;
  // The rightmost pixel of the top row still carries column 15: rows are flipped, columns are not
  // mirrored.
  EXPECT_EQ(w - 1, frame[(w - 1) * 4 + 1]);
}

// Random frames and mixed overlays at the load size (no refit) against the model.
TEST(VideoBgMgr, CompositeAtLoadSizeMatchesTheModel) {
  Rng rng(TestSeed());
  // Most of these sizes are not multiples of 4. A needless refit of 17 x 23 would scale to 16 x 20
  // and repeat edges, which the comparison with the unfitted overlay would catch.
  for (auto size : {std::pair{16, 16}, {17, 23}, {61, 19}, {130, 33}}) {
    const int w = size.first, h = size.second;
    const size_t pixels = static_cast<size_t>(w) * h;
    std::vector<Overlay> ov;
    ov.emplace_back(w, h, MixedOverlay(rng, pixels));
    const auto records = Records(ov);
    CVideoBgMgr mgr(FakeTicks);
    ASSERT_TRUE(mgr.Initial(&records, 0, w, h));
    Pixels frame(pixels * 4);
    FillPattern(rng, frame.data(), frame.size());
    const Pixels want = ModelComposite(frame, ov[0].pixels, w, h);
    ASSERT_TRUE(mgr.DoFilter(frame.data(), w, h));
    EXPECT_TRUE(SameBytes(want, frame, w * 4u, 4)) << w << "x" << h << " seed " << rng.seed();
  }
}

// Frames of other sizes composite the overlay fitted from the copy as loaded,
// laid out at the frame's own size with the last columns and rows repeated;
// switching back and forth refits each time from the loaded copy.
TEST(VideoBgMgr, RefitsToEachNewFrameSize) {
  Rng rng(TestSeed() + 1);
  const int sw = 37, sh = 29;
  std::vector<Overlay> ov;
  ov.emplace_back(sw, sh, MixedOverlay(rng, static_cast<size_t>(sw) * sh));
  ov.emplace_back(sw, sh, MixedOverlay(rng, static_cast<size_t>(sw) * sh));
  const auto records = Records(ov);
  CVideoBgMgr mgr(FakeTicks);
  g_ticks = 0;
  ASSERT_TRUE(mgr.Initial(&records, 10, sw, sh));
  // 64 x 48 returns after 4 x 4 to catch a refit made from the shrunken copy. The load size comes
  // after other sizes, so it too is expected through ModelFit, as a 36 x 28 scaling with repeated
  // edges rather than the original pixels.
  const std::pair<int, int> sizes[] = {{64, 48}, {18, 17}, {4, 4}, {64, 48}, {sw, sh}, {7, 130}};
  int step = 0;
  for (auto size : sizes) {
    // The clock advances one 10 ms period per frame, so the two overlays alternate and both visits
    // to 64 x 48 need different pixels. The slot is taken before step is incremented.
    const int w = size.first, h = size.second, slot = step % 2;
    g_ticks = static_cast<uint32_t>(step++) * 10;
    Pixels frame(static_cast<size_t>(w) * h * 4);
    FillPattern(rng, frame.data(), frame.size());
    const Pixels fitted = ModelFit(ov[slot].pixels, sw, sh, w, h);
    const Pixels want = ModelComposite(frame, fitted, w, h);
    ASSERT_TRUE(mgr.DoFilter(frame.data(), w, h)) << w << "x" << h;
    EXPECT_TRUE(SameBytes(want, frame, w * 4u, 4)) << w << "x" << h;
  }
}

// A frame below 4 pixels on a side cannot be fitted: false, frame untouched.
// The next frame of any size, the previous one included, refits again.
TEST(VideoBgMgr, FailedRefitTouchesNothingAndIsRetried) {
  const int w = 16, h = 16;
  std::vector<Overlay> ov;
  ov.emplace_back(w, h, Solid(w, h, 5, 6, 7, 255));
  const auto records = Records(ov);
  CVideoBgMgr mgr(FakeTicks);
  ASSERT_TRUE(mgr.Initial(&records, 0, w, h));
  Pixels frame(static_cast<size_t>(w) * h * 4, 0);
  ASSERT_TRUE(mgr.DoFilter(frame.data(), w, h));
  for (auto size : {std::pair{3, 16}, {16, 3}, {1, 1}, {0, 16}, {-4, 16}}) {
    // The buffer holds 64 pixels, enough for the largest size tried here, and the uniform 42 makes
    // any write visible.
    Pixels small(4 * 16 * 4, 42);
    EXPECT_FALSE(mgr.DoFilter(small.data(), size.first, size.second)) << size.first << "x" << size.second;
    EXPECT_TRUE(SameBytes(Pixels(small.size(), 42), small));
  }
  // This size equals the last one that worked, so success here also shows that the failed sizes in
  // between did not leave the compositor stuck.
  Pixels again(frame.size(), 0);
  ASSERT_TRUE(mgr.DoFilter(again.data(), w, h));
  EXPECT_TRUE(SameBytes(ModelComposite(Pixels(frame.size(), 0), ModelFit(ov[0].pixels, w, h, w, h), w, h), again));
}

// Every implementation of the blend row against the scalar model, on mixed
// overlays (runs long enough to fill whole skip/copy blocks) and on uniform ones.
TEST(OverlayBlendRow, ImplementationsAgree) {
  CheckOptions options;
  options.maxWidth = 200;
  options.maxHeight = 4;
  // The added widths lie mostly around 128 pixels, where a row changes from whole blocks to blocks
  // plus a tail.
  options.sweepWidths.insert(options.sweepWidths.end(), {96, 127, 128, 129, 160});
  ExpectImplementationsAgree(
      "overlay_blend_row", options,
      [](Rng& rng, int width, int height, uint32_t) {
        const size_t pixels = static_cast<size_t>(width) * height;
        Pixels frame(pixels * 4), overlay;
        FillPattern(rng, frame.data(), frame.size());
        if (rng.Coin()) {
          overlay = MixedOverlay(rng, pixels);
        } else {
          overlay.resize(pixels * 4);
          // Uniform bytes need not be premultiplied, so sums may exceed 255 and the
          // implementations must wrap alike.
          FillPattern(rng, overlay.data(), overlay.size());
        }
        const BlendOverlayRowFn row = Choose(kBlendOverlayRowImpls);
        // Both pointers use the same r: the vertical flip belongs to the compositor, not to the
        // row function.
        for (int r = 0; r < height; ++r) row(&frame[r * width * 4u], &overlay[r * width * 4u], width);
        return frame;
      },
      4);
}

}  // namespace
}  // namespace lumoconv2::test
