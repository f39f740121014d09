// The plugin's elements against the library (and the tool's looks) called
// directly on the same frames, through GstHarness and through appsink.
#include <gst/app/gstappsink.h>
#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "effect_registry.h"
#include "image.h"
#include "lumoconv2/dfs_filter.h"
#include "lumoconv2/frame_convert.h"
#include "mask_textures.h"
#include "lumoconv2/video_filter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// GStreamer for the whole run; gst_deinit at the end frees what it keeps, so a
// leak checker reports only what the elements lose.
class GstEnvironment : public ::testing::Environment {
 public:
  // Runs once before the first test; null arguments mean that no command line is parsed for
  // GStreamer options.
  void SetUp() override { gst_init(nullptr, nullptr); }
  void TearDown() override { gst_deinit(); }
};
// Registration happens during static initialisation, before main runs the tests. GoogleTest owns
// the object and deletes it, so nothing here may; the constant exists just to trigger the call.
const ::testing::Environment* const kGst = ::testing::AddGlobalTestEnvironment(new GstEnvironment);

using Gst = ::testing::Test;

Bytes RandomBytes(std::size_t n, uint32_t seed) {
  // The sequence of mt19937 is fixed by the standard, so a seed gives the same bytes on every
  // platform. Equal seeds with different lengths share their leading bytes, which is why callers
  // vary the seed for distinct content.
  std::mt19937 rng(seed);
  Bytes b(n);
  for (uint8_t& v : b) v = static_cast<uint8_t>(rng() >> 24);
  return b;
}

GstVideoInfo Info(GstVideoFormat format, int w, int h) {
  GstVideoInfo info;
  // Fills in GStreamer's default strides and plane offsets for the size; the tests index their
  // byte vectors with these.
  gst_video_info_set_format(&info, format, w, h);
  // Setting the format does not set a frame rate. 25/1 makes a frame 40 ms, in step with the
  // durations in BufferOf and the spacing in PushFrames.
  GST_VIDEO_INFO_FPS_N(&info) = 25;
  GST_VIDEO_INFO_FPS_D(&info) = 1;
  return info;
}

std::string CapsOf(const GstVideoInfo& info) {
  GstCaps* caps = gst_video_info_to_caps(&info);
  gchar* text = gst_caps_to_string(caps);
  // Copied into a std::string so that the GLib text and the caps can both be released here.
  std::string s = text;
  g_free(text);
  gst_caps_unref(caps);
  return s;
}

// A buffer of `info` holding `bytes` (the plane layout of info: strides, offsets).
GstBuffer* BufferOf(const Bytes& bytes, GstClockTime pts) {
  // The data is copied, so `bytes` may change or go away afterwards. The caller owns the buffer
  // until a harness push takes it.
  GstBuffer* b = gst_buffer_new_memdup(bytes.data(), bytes.size());
  GST_BUFFER_PTS(b) = pts;
  GST_BUFFER_DURATION(b) = 40 * GST_MSECOND;
  return b;
}

Bytes BytesOf(GstBuffer* b) {
  // The size covers all memory blocks of the buffer, padding included, and the extract joins them
  // into one vector. The caller keeps its reference.
  Bytes out(gst_buffer_get_size(b));
  gst_buffer_extract(b, 0, out.data(), out.size());
  return out;
}

std::vector<GstBuffer*> PullAll(GstHarness* h) {
  // try_pull returns null instead of waiting when the queue is empty, so this gathers just what
  // the element has put out so far. The caller must release each buffer.
  std::vector<GstBuffer*> out;
  while (GstBuffer* b = gst_harness_try_pull(h)) out.push_back(b);
  return out;
}

void UnrefAll(std::vector<GstBuffer*>& buffers) {
  for (GstBuffer* b : buffers) gst_buffer_unref(b);
  // Emptying the vector leaves the caller no pointers to buffers it no longer owns.
  buffers.clear();
}

// --- lumoconvdenoise ---

// I420/YV12 frame in GStreamer's layout <-> the denoiser's contiguous one
// (chroma planes of floor(w/2) x floor(h/2) at w*h and w*h*5/4).
Bytes ToContiguous(const GstVideoInfo& info, const Bytes& frame) {
  const int w = GST_VIDEO_INFO_WIDTH(&info), h = GST_VIDEO_INFO_HEIGHT(&info);
  const std::size_t luma = std::size_t(w) * h;
  // 3/2 of the luma size leaves slack for odd dimensions. At 37x23 luma takes 851 bytes and the
  // buffer 1276, while each chroma plane fills 18 * 11 = 198 bytes from 851 and 1063; the unused
  // bytes stay zero.
  Bytes out(luma * 3 / 2);
  for (int p = 0; p < 3; ++p) {
    // GStreamer rounds chroma sizes up, so a 37x23 buffer holds 19x12 samples per chroma plane.
    // The extra column and row are not passed to the denoiser.
    const int pw = p ? w / 2 : w, ph = p ? h / 2 : h;
    // Planes are taken in memory order: block 1 is U for I420 but V for YV12, with no swap between
    // them.
    const std::size_t base = p == 0 ? 0 : p == 1 ? luma : luma + luma / 4;
    for (int r = 0; r < ph; ++r)
      for (int x = 0; x < pw; ++x)
        out[base + std::size_t(r) * pw + x] =
            frame[GST_VIDEO_INFO_PLANE_OFFSET(&info, p) + std::size_t(r) * GST_VIDEO_INFO_PLANE_STRIDE(&info, p) + x];
  }
  return out;
}

// `frame` with the denoiser's planes written over its floor(w/2) x floor(h/2) chroma.
Bytes WithContiguous(const GstVideoInfo& info, Bytes frame, const Bytes& planes) {
  // Working on a by-value copy leaves padding and the extra chroma column and row of odd sizes as
  // they were in the input. Comparing whole buffers therefore also checks that the element passes
  // those bytes through.
  const int w = GST_VIDEO_INFO_WIDTH(&info), h = GST_VIDEO_INFO_HEIGHT(&info);
  const std::size_t luma = std::size_t(w) * h;
  for (int p = 0; p < 3; ++p) {
    const int pw = p ? w / 2 : w, ph = p ? h / 2 : h;
    // These offsets must stay equal to the ones in ToContiguous, since this function undoes that
    // packing.
    const std::size_t base = p == 0 ? 0 : p == 1 ? luma : luma + luma / 4;
    for (int r = 0; r < ph; ++r)
      for (int x = 0; x < pw; ++x)
        frame[GST_VIDEO_INFO_PLANE_OFFSET(&info, p) + std::size_t(r) * GST_VIDEO_INFO_PLANE_STRIDE(&info, p) + x] =
            planes[base + std::size_t(r) * pw + x];
  }
  return frame;
}

// The library on a stream, as the element's properties describe it: the
// spatial filter, then the temporal one (one frame late), and at the end the
// last frame filtered against a repeat of itself.
std::vector<Bytes> DenoiseModel(const GstVideoInfo& info, const std::vector<Bytes>& frames, bool temporal,
                                bool spatial, bool motion, float strength = 0.0f) {
  const int w = GST_VIDEO_INFO_WIDTH(&info), h = GST_VIDEO_INFO_HEIGHT(&info);
  // The filter carries its history between calls, so one object must see all frames in order. Its
  // second argument is `motion` inverted: 1 switches the search off.
  CVideoFilter filter(1, motion ? 0 : 1);
  filter.SetStrength(strength);
  std::vector<Bytes> out;
  Bytes last;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    Bytes c = ToContiguous(info, frames[i]);
    // Filters in place and comes first, so the temporal filter sees frames that are already
    // smoothed.
    if (spatial) filter.DoSpaceFilter(c.data(), w, h);
    if (!temporal) {
      // Purely spatial output belongs to the frame just read, so nothing is held back and no
      // closing step is needed.
      out.push_back(WithContiguous(info, frames[i], c));
      continue;
    }
    // The temporal call replaces c with output for the previous frame, so the spatially filtered
    // input is kept for the closing call after the loop.
    last = c;
    // On a return of 1, c holds the previous frame's result, which is why it is put back into
    // frames[i - 1]. The first frame has no predecessor; the index relies on that call returning
    // something else.
    if (filter.DoTempalFilter(c.data(), w, h, CT_YV12) == 1) out.push_back(WithContiguous(info, frames[i - 1], c));
  }
  // Repeating the last frame gives it the successor it needs to leave the filter. Five frames thus
  // give four results in the loop and the fifth here; an empty stream gives none.
  if (temporal && !frames.empty() && filter.DoTempalFilter(last.data(), w, h, CT_YV12) == 1)
    out.push_back(WithContiguous(info, frames.back(), last));
  return out;
}

// Frames with a moving bright block over noise, so the motion search has work.
std::vector<Bytes> MovingFrames(const GstVideoInfo& info, int count, uint32_t seed) {
  std::vector<Bytes> frames;
  const int w = GST_VIDEO_INFO_WIDTH(&info), h = GST_VIDEO_INFO_HEIGHT(&info);
  for (int t = 0; t < count; ++t) {
    // Each frame gets its own seed, so the noise differs from frame to frame and the temporal
    // filter has something to remove.
    Bytes f = RandomBytes(GST_VIDEO_INFO_SIZE(&info), seed + t);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t& v = f[GST_VIDEO_INFO_PLANE_OFFSET(&info, 0) + std::size_t(y) * GST_VIDEO_INFO_PLANE_STRIDE(&info, 0) + x];
        // The block is 16x16 and shifts 3 pixels per frame: columns 2 to 17 at t = 0, 5 to 20 at t
        // = 1, with rows 4 to 19 throughout.
        const bool block = x >= 2 + 3 * t && x < 18 + 3 * t && y >= 4 && y < 20;
        // Maps the random byte to 200..215 in the block and 60..83 in the background, so noise
        // never hides the block's edge.
        v = static_cast<uint8_t>(block ? 200 + v % 16 : 60 + v % 24);
      }
    frames.push_back(f);
  }
  return frames;
}

// Index i in both vectors refers to the same output buffer, so content and timestamp can be
// checked together.
struct DenoiseRun {
  std::vector<Bytes> bytes;
  std::vector<GstClockTime> pts;
};

// Consumes the references: the by-value vector copies only pointers, and the buffers behind them
// are released before this returns.
DenoiseRun Collect(std::vector<GstBuffer*> buffers) {
  DenoiseRun run;
  for (GstBuffer* b : buffers) {
    run.bytes.push_back(BytesOf(b));
    run.pts.push_back(GST_BUFFER_PTS(b));
  }
  UnrefAll(buffers);
  return run;
}

// Frame i gets the timestamp (firstIndex + i) * 40 ms, so a second call can continue the stream or
// jump ahead. An ASSERT that fails ends this helper but not the test that called it.
void PushFrames(GstHarness* h, const std::vector<Bytes>& frames, int firstIndex) {
  for (std::size_t i = 0; i < frames.size(); ++i)
    ASSERT_EQ(gst_harness_push(h, BufferOf(frames[i], (firstIndex + i) * 40 * GST_MSECOND)), GST_FLOW_OK);
}

TEST_F(Gst, DenoiseMatchesTheLibraryOneFrameLateWithInputTimestamps) {
  struct Case {
    GstVideoFormat format;
    int w, h;
    // Goes into the launch string for the element, while the flags and strength below drive the
    // model. A new row must keep the two in agreement.
    const char* properties;
    bool temporal, spatial, motion;
    float strength;
  };
  const Case cases[] = {
      {GST_VIDEO_FORMAT_I420, 64, 48, "", true, true, true, 0},
      {GST_VIDEO_FORMAT_YV12, 50, 30, "", true, true, true, 0},  // padded rows
      {GST_VIDEO_FORMAT_I420, 37, 23, "spatial=false", true, false, true, 0},  // odd: ceil chroma in the buffers
      {GST_VIDEO_FORMAT_I420, 48, 32, "motion-search=false", true, true, false, 0},
      {GST_VIDEO_FORMAT_I420, 40, 24, "temporal=false", false, true, true, 0},
      {GST_VIDEO_FORMAT_I420, 64, 48, "strength=6", true, true, true, 6},
      {GST_VIDEO_FORMAT_I420, 64, 48, "strength=-1", true, true, true, LC2_STRENGTH_AUTO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.properties);
    const GstVideoInfo info = Info(c.format, c.w, c.h);
    const std::vector<Bytes> frames = MovingFrames(info, 5, 10);
    GstHarness* h = gst_harness_new_parse((std::string("lumoconvdenoise ") + c.properties).c_str());
    gst_harness_set_src_caps_str(h, CapsOf(info).c_str());
    PushFrames(h, frames, 0);
    if (c.temporal) {
      // Counted before EOS to prove the delay: with 5 frames pushed, 4 are out and one is held.
      EXPECT_EQ(gst_harness_buffers_received(h), frames.size() - 1);
    }
    // End of stream releases the held frame, matching the closing call in DenoiseModel.
    gst_harness_push_event(h, gst_event_new_eos());
    const DenoiseRun run = Collect(PullAll(h));
    const std::vector<Bytes> want = DenoiseModel(info, frames, c.temporal, c.spatial, c.motion, c.strength);
    // The counts are asserted first because the loop indexes all the vectors by the input frame
    // count.
    ASSERT_EQ(run.bytes.size(), frames.size());
    ASSERT_EQ(want.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      // The delay must not show in the timestamps: output 0 appears when frame 1 arrives at 40 ms,
      // yet is stamped 0.
      EXPECT_EQ(run.pts[i], i * 40 * GST_MSECOND) << "frame " << i;
      EXPECT_EQ(run.bytes[i], want[i]) << "frame " << i;
    }
    gst_harness_teardown(h);
  }
}

TEST_F(Gst, DenoiseReportsOneFrameOfLatencyWithTheTemporalFilter) {
  for (const auto& [launch, latency] : {std::pair{"lumoconvdenoise", GstClockTime{40 * GST_MSECOND}},
                                        std::pair{"lumoconvdenoise temporal=false", GstClockTime{0}}}) {
    SCOPED_TRACE(launch);
    GstHarness* h = gst_harness_new_parse(launch);
    // Caps have to be set before the query, since the latency of one frame is known only from
    // their 25/1 frame rate.
    gst_harness_set_src_caps_str(h, CapsOf(Info(GST_VIDEO_FORMAT_I420, 32, 32)).c_str());
    EXPECT_EQ(gst_harness_query_latency(h), latency);
    gst_harness_teardown(h);
  }
}

TEST_F(Gst, DenoiseFlushDropsTheHeldFrameAndRestartsTheHistory) {
  const GstVideoInfo info = Info(GST_VIDEO_FORMAT_I420, 48, 32);
  const std::vector<Bytes> before = MovingFrames(info, 3, 20), after = MovingFrames(info, 3, 40);
  GstHarness* h = gst_harness_new("lumoconvdenoise");
  gst_harness_set_src_caps_str(h, CapsOf(info).c_str());
  PushFrames(h, before, 0);
  // Emptying the queue here separates the frames sent before the flush from those sent after it.
  DenoiseRun first = Collect(PullAll(h));
  gst_harness_push_event(h, gst_event_new_flush_start());
  gst_harness_push_event(h, gst_event_new_flush_stop(TRUE));
  // flush_stop(TRUE) resets the running time and drops the old segment, so another has to precede
  // the next buffers.
  GstSegment segment;
  gst_segment_init(&segment, GST_FORMAT_TIME);
  gst_harness_push_event(h, gst_event_new_segment(&segment));
  PushFrames(h, after, 10);
  gst_harness_push_event(h, gst_event_new_eos());
  DenoiseRun second = Collect(PullAll(h));
  // This holds three frames because the model finishes its stream; the third has no counterpart,
  // as the flush threw it away.
  const std::vector<Bytes> wantBefore = DenoiseModel(info, before, true, true, true);
  // Modelled as a stream of its own, so any history surviving the flush would make the first
  // frames differ.
  const std::vector<Bytes> wantAfter = DenoiseModel(info, after, true, true, true);
  ASSERT_EQ(first.bytes.size(), 2u);
  EXPECT_EQ(first.bytes[0], wantBefore[0]);
  EXPECT_EQ(first.bytes[1], wantBefore[1]);
  ASSERT_EQ(second.bytes.size(), after.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(second.bytes[i], wantAfter[i]) << "frame " << i;
    EXPECT_EQ(second.pts[i], (10 + i) * 40 * GST_MSECOND);
  }
  gst_harness_teardown(h);
}

TEST_F(Gst, DenoiseNewSegmentOrDiscontinuityLetsTheHeldFrameOutAndRestarts) {
  const GstVideoInfo info = Info(GST_VIDEO_FORMAT_I420, 48, 32);
  const std::vector<Bytes> before = MovingFrames(info, 3, 70), after = MovingFrames(info, 3, 80);
  // The old stream is not cut short in either case: unlike a flush, both triggers must bring out
  // the held frame before the history restarts, giving 3 + 3 outputs.
  for (const bool discont : {false, true}) {
    SCOPED_TRACE(discont ? "discontinuity" : "segment");
    GstHarness* h = gst_harness_new("lumoconvdenoise");
    gst_harness_set_src_caps_str(h, CapsOf(info).c_str());
    PushFrames(h, before, 0);
    if (!discont) {
      GstSegment segment;
      gst_segment_init(&segment, GST_FORMAT_TIME);
      // Matches the first timestamp of the new frames, 25 * 40 = 1000 ms, so none of them falls
      // before the segment.
      segment.start = segment.time = 1000 * GST_MSECOND;
      gst_harness_push_event(h, gst_event_new_segment(&segment));
    }
    for (std::size_t i = 0; i < after.size(); ++i) {
      GstBuffer* b = BufferOf(after[i], (25 + i) * 40 * GST_MSECOND);
      // Flagging only the first buffer marks a single break; a flag on later ones would announce
      // further breaks.
      if (discont && i == 0) GST_BUFFER_FLAG_SET(b, GST_BUFFER_FLAG_DISCONT);
      ASSERT_EQ(gst_harness_push(h, b), GST_FLOW_OK);
    }
    gst_harness_push_event(h, gst_event_new_eos());
    const DenoiseRun run = Collect(PullAll(h));
    // The expected stream is two independent model runs joined end to end, each with its own
    // closing frame.
    std::vector<Bytes> want = DenoiseModel(info, before, true, true, true);
    for (Bytes& f : DenoiseModel(info, after, true, true, true)) want.push_back(f);
    ASSERT_EQ(run.bytes.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(run.bytes[i], want[i]) << "frame " << i;
    gst_harness_teardown(h);
  }
}

TEST_F(Gst, DenoiseSizeChangeLetsTheHeldFrameOutFirst) {
  const GstVideoInfo a = Info(GST_VIDEO_FORMAT_I420, 64, 48), b = Info(GST_VIDEO_FORMAT_I420, 34, 26);
  const std::vector<Bytes> framesA = MovingFrames(a, 3, 50), framesB = MovingFrames(b, 3, 60);
  GstHarness* h = gst_harness_new("lumoconvdenoise");
  gst_harness_set_src_caps_str(h, CapsOf(a).c_str());
  PushFrames(h, framesA, 0);
  // At this point one 64x48 frame is still inside the element and must be sent under the old caps.
  gst_harness_set_src_caps_str(h, CapsOf(b).c_str());
  PushFrames(h, framesB, 3);
  gst_harness_push_event(h, gst_event_new_eos());
  const DenoiseRun run = Collect(PullAll(h));
  std::vector<Bytes> want = DenoiseModel(a, framesA, true, true, true);
  for (Bytes& f : DenoiseModel(b, framesB, true, true, true)) want.push_back(f);
  ASSERT_EQ(run.bytes.size(), want.size());
  // Whole buffers are compared, so size counts too: 4608 bytes for 64x48, but 1456 for 34x26 with
  // its strides of 36 and 20.
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(run.bytes[i], want[i]) << "frame " << i;
  gst_harness_teardown(h);
}

// --- lumoconveffect ---

lumoconv::Image ImageOf(const Bytes& bgra, int w, int h) {
  lumoconv::Image image(w, h);
  // Replaces the pixels made by the constructor, so `bgra` must hold exactly w * h * 4 bytes with
  // no row padding.
  image.bgra = bgra;
  return image;
}

// The tool's path for one frame: its masks (or the look's generated ones for
// this size) through a fresh engine.
Bytes EffectModel(const char* look, CpuFeatureFlags flags, const Bytes& frame, int w, int h,
                  const std::vector<lumoconv::Image>* masks = nullptr) {
  const lumoconv::Effect* e = lumoconv::FindEffect(look);
  EXPECT_NE(e, nullptr);
  // Generated masks are sized to the frame, so they are made anew per call; masks passed in are
  // used at whatever size they have.
  const std::vector<lumoconv::Image> m = masks ? *masks : lumoconv::DefaultMasks(e->type, w, h);
  lumoconv::Image image = ImageOf(frame, w, h);
  std::string error;
  // Works in place on `image`, a separate copy, so the caller can still compare against the
  // untouched `frame`.
  EXPECT_TRUE(lumoconv::ApplyEffect(*e, m, flags, &image, &error)) << error;
  return image.bgra;
}

// The flag set that goes with variant=sse2. It includes the older instruction sets, just as the
// sse row in the table below includes the MMX ones.
const CpuFeatureFlags kSse2 = CPU_MMX | CPU_MMXEXT | CPU_SSE | CPU_SSE2;

TEST_F(Gst, EffectMatchesTheToolsLookAcrossASizeChange) {
  struct Case {
    const char* look;
    // `variant` steers the element and `flags` the model, so each row must name the same
    // instruction set in both.
    const char* variant;
    CpuFeatureFlags flags;
  };
  const Case cases[] = {{"tint-screen", "plain", 0}, {"curve-darken", "sse2", kSse2},
                        {"hue-colorize", "mmx", CPU_MMX}, {"pinch", "sse", CPU_MMX | CPU_MMXEXT | CPU_SSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.look);
    const std::string launch = std::string("lumoconveffect look=") + c.look + " variant=" + c.variant;
    GstHarness* h = gst_harness_new_parse(launch.c_str());
    // The element lives through both sizes while the model is built afresh for each, so anything
    // left over from 80x60 would spoil the 37x23 result.
    for (auto [w, hgt] : {std::pair{80, 60}, std::pair{37, 23}}) {
      const GstVideoInfo info = Info(GST_VIDEO_FORMAT_BGRx, w, hgt);
      gst_harness_set_src_caps_str(h, CapsOf(info).c_str());
      // Seeds 150 and 107 give the two sizes unrelated content.
      const Bytes frame = RandomBytes(GST_VIDEO_INFO_SIZE(&info), 70 + w);
      GstBuffer* out = gst_harness_push_and_pull(h, BufferOf(frame, 0));
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(BytesOf(out), EffectModel(c.look, c.flags, frame, w, hgt)) << w << "x" << hgt;
      gst_buffer_unref(out);
    }
    gst_harness_teardown(h);
  }
}

std::string TempPath(const std::string& name) {
  // The environment variable lets a test run choose its own scratch directory; the names are
  // fixed, so runs sharing a directory would overwrite each other's files.
  const char* dir = std::getenv("LUMOCONV2_TEST_TMP");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

TEST_F(Gst, EffectUsesMaskFilesFittedToTheFrames) {
  std::vector<lumoconv::Image> masks;
  std::string paths, error;
  for (int i = 0; i < 2; ++i) {
    // At 96x64 the masks match neither dimension of the 72x40 frames, which forces the fitting
    // that is under test.
    masks.push_back(ImageOf(RandomBytes(96 * 64 * 4, 90 + i), 96, 64));
    // The noise fills the alpha bytes too. Marking them as real before writing keeps the file in
    // line with the in-memory mask that the model uses.
    masks.back().hasAlpha = true;
    const std::string path = TempPath("lumoconv_gst_mask" + std::to_string(i) + ".png");
    ASSERT_TRUE(lumoconv::WritePng(path, masks.back(), &error)) << error;
    // Builds the comma-separated list in the same order as `masks`, so both sides see the same
    // first and second mask.
    paths += (i ? "," : "") + path;
  }
  GstHarness* h = gst_harness_new_parse(("lumoconveffect look=burn-screen variant=sse2 masks=" + paths).c_str());
  const GstVideoInfo info = Info(GST_VIDEO_FORMAT_BGRA, 72, 40);
  gst_harness_set_src_caps_str(h, CapsOf(info).c_str());
  const Bytes frame = RandomBytes(GST_VIDEO_INFO_SIZE(&info), 99);
  GstBuffer* out = gst_harness_push_and_pull(h, BufferOf(frame, 0));
  ASSERT_NE(out, nullptr);
  // The masks go to the model unfitted, which leaves the fitting to ApplyEffect.
  EXPECT_EQ(BytesOf(out), EffectModel("burn-screen", kSse2, frame, 72, 40, &masks));
  gst_buffer_unref(out);
  gst_harness_teardown(h);
  for (int i = 0; i < 2; ++i) std::remove(TempPath("lumoconv_gst_mask" + std::to_string(i) + ".png").c_str());
}

TEST_F(Gst, EffectHonoursPaddedRowsOfAVideoMeta) {
  // 120 bytes of pixels plus 16 of padding make a stride of 136, different from the 120 that the
  // caps alone would suggest.
  const int w = 30, h = 20, stride = w * 4 + 16;
  Bytes padded = RandomBytes(std::size_t(stride) * h, 97), packed;
  // Gives the model the same pixels as rows of 120 bytes, since it knows nothing of padding.
  for (int r = 0; r < h; ++r) packed.insert(packed.end(), padded.begin() + r * stride, padded.begin() + r * stride + w * 4);
  GstBuffer* in = BufferOf(padded, 0);
  gsize offsets[GST_VIDEO_MAX_PLANES] = {0};
  gint strides[GST_VIDEO_MAX_PLANES] = {stride};
  // The meta tells the element the real stride. Without it row 1 would be read from byte 120,
  // inside the padding of row 0, instead of from 136.
  gst_buffer_add_video_meta_full(in, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_FORMAT_BGRx, w, h, 1, offsets, strides);
  GstHarness* hs = gst_harness_new_parse("lumoconveffect look=curve-screen variant=plain");
  gst_harness_set_src_caps_str(hs, CapsOf(Info(GST_VIDEO_FORMAT_BGRx, w, h)).c_str());
  GstBuffer* out = gst_harness_push_and_pull(hs, in);
  ASSERT_NE(out, nullptr);
  const Bytes got = BytesOf(out), want = EffectModel("curve-screen", 0, packed, w, h);
  gst_buffer_unref(out);
  // The output must have the input's layout, 2720 bytes rather than the packed 2400, or the
  // offsets below would point at the wrong rows.
  ASSERT_EQ(got.size(), padded.size());
  for (int r = 0; r < h; ++r) {
    EXPECT_EQ(Bytes(got.begin() + r * stride, got.begin() + r * stride + w * 4),
              Bytes(want.begin() + r * w * 4, want.begin() + (r + 1) * w * 4)) << "row " << r;
    // The 16 bytes after each row must be the input's own, which catches an effect loop that runs
    // past the row end.
    EXPECT_EQ(Bytes(got.begin() + r * stride + w * 4, got.begin() + (r + 1) * stride),
              Bytes(padded.begin() + r * stride + w * 4, padded.begin() + (r + 1) * stride)) << "padding of row " << r;
  }
  gst_harness_teardown(hs);
}

TEST_F(Gst, EffectKeepAlphaPutsTheInputAlphaBack) {
  GstHarness* h = gst_harness_new_parse("lumoconveffect look=tint-screen variant=sse2 keep-alpha=true");
  const GstVideoInfo info = Info(GST_VIDEO_FORMAT_BGRA, 64, 40);
  gst_harness_set_src_caps_str(h, CapsOf(info).c_str());
  const Bytes frame = RandomBytes(GST_VIDEO_INFO_SIZE(&info), 98);
  GstBuffer* out = gst_harness_push_and_pull(h, BufferOf(frame, 0));
  ASSERT_NE(out, nullptr);
  Bytes want = EffectModel("tint-screen", kSse2, frame, 64, 40);
  // Steps over byte 3 of every BGRA pixel. Overwriting the model's alpha makes the check
  // independent of what the look does to that channel.
  for (std::size_t i = 3; i < want.size(); i += 4) want[i] = frame[i];
  EXPECT_EQ(BytesOf(out), want);
  gst_buffer_unref(out);
  gst_harness_teardown(h);
}

// Frames from a real pipeline: videotestsrc into appsink, with and without the element.
std::vector<Bytes> RunPipeline(const std::string& middle) {
  // Since `middle` carries its own "!", an empty one joins source and sink directly. num-buffers=3
  // makes the stream end by itself, and without sync the sink does not wait for timestamps.
  const std::string launch = "videotestsrc num-buffers=3 pattern=smpte ! video/x-raw,format=BGRx,width=66,height=50 ! " +
                             middle + " appsink name=sink sync=false";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(launch.c_str(), &error);
  EXPECT_EQ(error, nullptr) << (error ? error->message : "");
  if (!pipeline) return {};
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  std::vector<Bytes> frames;
  // Blocks for the next frame; null at end of stream stops the loop. The buffer belongs to the
  // sample, so its bytes are copied before the sample is released.
  while (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink))) {
    frames.push_back(BytesOf(gst_sample_get_buffer(sample)));
    gst_sample_unref(sample);
  }
  // Stops the pipeline and its streaming threads; dropping the last reference in any other state
  // is an error in GStreamer.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  // The lookup by name added this reference, so it is returned separately from the pipeline's.
  gst_object_unref(sink);
  gst_object_unref(pipeline);
  return frames;
}

TEST_F(Gst, EffectInAPipelineMatchesTheLibraryOnTheSourceFrames) {
  // The unfiltered run supplies the model's input, so the test needs videotestsrc to repeat itself
  // exactly. BGRx at width 66 has rows of 264 bytes without padding, which is the packed form the
  // model takes.
  const std::vector<Bytes> source = RunPipeline("");
  const std::vector<Bytes> filtered = RunPipeline("lumoconveffect look=color-sketch variant=plain !");
  ASSERT_EQ(source.size(), 3u);
  ASSERT_EQ(filtered.size(), source.size());
  for (std::size_t i = 0; i < source.size(); ++i)
    EXPECT_EQ(filtered[i], EffectModel("color-sketch", 0, source[i], 66, 50)) << "frame " << i;
}

// --- lumoconvoverlay ---

TEST_F(Gst, OverlayFollowsBufferTimestampsAndIsClippedToTheFrame) {
  // Placed to overhang the right and top edges: overlay columns 0 to 9 land on frame columns 30 to
  // 39, and overlay rows 4 to 19 on frame rows 0 to 15. The rest must be clipped.
  const int ow = 16, oh = 20, fw = 40, fh = 30, x = 30, y = -4, period = 40;
  std::vector<Bytes> straight;
  std::string paths, error;
  for (int i = 0; i < 2; ++i) {
    // These pixels are kept with straight, not premultiplied, alpha, as PNG stores them; the
    // expected values below do the multiplication.
    straight.push_back(RandomBytes(ow * oh * 4, 110 + i));
    for (int p = 0; p < 8; ++p) straight[i][4 * p + 3] = p % 2 ? 255 : 0;  // both alpha extremes
    lumoconv::Image image = ImageOf(straight[i], ow, oh);
    image.hasAlpha = true;
    const std::string path = TempPath("lumoconv_gst_overlay" + std::to_string(i) + ".png");
    ASSERT_TRUE(lumoconv::WritePng(path, image, &error)) << error;
    paths += (i ? "," : "") + path;
  }
  GstHarness* h = gst_harness_new_parse(("lumoconvoverlay location=" + paths + " period=" + std::to_string(period) +
                                         " x=" + std::to_string(x) + " y=" + std::to_string(y)).c_str());
  const GstVideoInfo info = Info(GST_VIDEO_FORMAT_BGRA, fw, fh);
  gst_harness_set_src_caps_str(h, CapsOf(info).c_str());
  // Stream time in ms -> overlay shown: floor(t / period) mod 2.
  for (const auto& [ms, index] : {std::pair{0, 0}, std::pair{39, 0}, std::pair{45, 1}, std::pair{80, 0}}) {
    // With a period of 40, time 39 is still in slot 0, 45 gives slot 1, and 80 gives slot 2, which
    // wraps back to the first image. Each time also has its own frame content.
    const Bytes frame = RandomBytes(GST_VIDEO_INFO_SIZE(&info), 120 + ms);
    GstBuffer* out = gst_harness_push_and_pull(h, BufferOf(frame, ms * GST_MSECOND));
    ASSERT_NE(out, nullptr);
    // Premultiplied overlay pixel over the frame: alpha 0 keeps the frame, 255
    // takes the overlay, otherwise f * (256 - a) >> 8 plus the overlay byte.
    Bytes want = frame;
    for (int r = 0; r < oh; ++r)
      for (int c = 0; c < ow; ++c) {
        const int fx = x + c, fy = y + r;
        // Skipping pixel by pixel clips all four sides and keeps the index into `want` in range.
        if (fx < 0 || fy < 0 || fx >= fw || fy >= fh) continue;
        const uint8_t* s = &straight[index][(std::size_t(r) * ow + c) * 4];
        uint8_t* f = &want[(std::size_t(fy) * fw + fx) * 4];
        const unsigned a = s[3];
        for (int k = 0; k < 4; ++k) {
          // Premultiplies with rounding; alpha itself is taken as it is. For colour 200 and alpha
          // 128, (25600 + 127) / 255 = 100, and over a frame byte of 50 the result is (50 * 128 >>
          // 8) + 100 = 125. As m is at most a, the blended sum cannot exceed 255.
          const unsigned m = k == 3 ? a : (s[k] * a + 127) / 255;
          if (a == 255) f[k] = static_cast<uint8_t>(m);
          else if (a != 0) f[k] = static_cast<uint8_t>(((f[k] * (256 - a)) >> 8) + m);
        }
      }
    // Compares the full frame, so pixels outside the overlay must also be unchanged.
    EXPECT_EQ(BytesOf(out), want) << "at " << ms << " ms";
    gst_buffer_unref(out);
  }
  gst_harness_teardown(h);
  for (int i = 0; i < 2; ++i) std::remove(TempPath("lumoconv_gst_overlay" + std::to_string(i) + ".png").c_str());
}

// --- lumoconvconvert ---

LC2Frame FrameIn(const GstVideoInfo& info, LC2PixelFormat format, Bytes& bytes) {
  // Entries for planes the format lacks stay null and zero from the empty initialisers.
  LC2Frame f{format, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info), {}, {}};
  for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&info); ++p) {
    // Points into `bytes` without copying, so the vector must stay alive and keep its size for as
    // long as the frame is used.
    f.data[p] = bytes.data() + GST_VIDEO_INFO_PLANE_OFFSET(&info, p);
    f.stride[p] = GST_VIDEO_INFO_PLANE_STRIDE(&info, p);
  }
  return f;
}

TEST_F(Gst, ConvertMatchesTheLibraryWithTheCapsColorimetry) {
  struct Case {
    const char* in;
    const char* out;
    LC2PixelFormat inFormat, outFormat;
    LC2Colour inColour, outColour;  // what the caps say
  };
  // Also stands for the RGB sides of the first three cases, whose caps name no colorimetry.
  const LC2Colour bt601{LC2_MATRIX_BT601, LC2_RANGE_LIMITED};
  // In the numeric form range:matrix:transfer:primaries, a leading 1 means full range, matrix 4 is
  // BT.601 and matrix 6 is BT.2020; zeros leave transfer and primaries unknown.
  const Case cases[] = {
      {"format=I420,width=64,height=48,colorimetry=bt709", "format=BGRA,width=64,height=48", LC2_FMT_I420,
       LC2_FMT_BGRA, {LC2_MATRIX_BT709, LC2_RANGE_LIMITED}, bt601},
      {"format=I420,width=37,height=23,colorimetry=1:4:0:0", "format=RGB,width=37,height=23", LC2_FMT_I420,
       LC2_FMT_RGB24, {LC2_MATRIX_BT601, LC2_RANGE_FULL}, bt601},
      {"format=BGRx,width=50,height=30", "format=NV12,width=50,height=30,colorimetry=1:6:0:0", LC2_FMT_BGRA,
       LC2_FMT_NV12, bt601, {LC2_MATRIX_BT2020, LC2_RANGE_FULL}},
      {"format=YUY2,width=37,height=10,colorimetry=bt601", "format=Y444,width=37,height=10,colorimetry=bt709",
       LC2_FMT_YUY2, LC2_FMT_I444, bt601, {LC2_MATRIX_BT709, LC2_RANGE_LIMITED}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in) + " -> " + c.out);
    const std::string inCaps = std::string("video/x-raw,framerate=25/1,") + c.in;
    const std::string outCaps = std::string("video/x-raw,framerate=25/1,") + c.out;
    GstHarness* h = gst_harness_new("lumoconvconvert");
    // Sets the caps on both sides. The output caps fix the target format and colorimetry, which
    // the element has to honour.
    gst_harness_set_caps_str(h, inCaps.c_str(), outCaps.c_str());
    GstVideoInfo inInfo, outInfo;
    GstCaps* caps = gst_caps_from_string(inCaps.c_str());
    ASSERT_TRUE(gst_video_info_from_caps(&inInfo, caps));
    gst_caps_unref(caps);
    caps = gst_caps_from_string(outCaps.c_str());
    ASSERT_TRUE(gst_video_info_from_caps(&outInfo, caps));
    gst_caps_unref(caps);
    Bytes in = RandomBytes(GST_VIDEO_INFO_SIZE(&inInfo), 130);
    GstBuffer* out = gst_harness_push_and_pull(h, BufferOf(in, 0));
    ASSERT_NE(out, nullptr);
    // Sized from the element's output so that both vectors share one layout; it is filled by the
    // library through `dst`.
    Bytes got = BytesOf(out), want(got.size(), 0);
    gst_buffer_unref(out);
    const LC2Frame src = FrameIn(inInfo, c.inFormat, in), dst = FrameIn(outInfo, c.outFormat, want);
    ASSERT_EQ(LC2ConvertFrame(&src, &c.inColour, &dst, &c.outColour), LC2_OK);
    // Each plane's pixels, row by row: the padding at row ends is nobody's.
    for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&outInfo); ++p) {
      // Lists the components stored in plane p. The first is enough, because components sharing a
      // plane here have the same width, height and pixel stride.
      gint comps[GST_VIDEO_MAX_COMPONENTS];
      gst_video_format_info_component(outInfo.finfo, p, comps);
      // For 50-wide NV12 the chroma plane gives 25 samples * 2 bytes = 50, and 37-wide RGB gives
      // 37 * 3 = 111, both short of the padded stride.
      const std::size_t rowBytes = std::size_t(GST_VIDEO_INFO_COMP_WIDTH(&outInfo, comps[0])) *
                                   GST_VIDEO_INFO_COMP_PSTRIDE(&outInfo, comps[0]);
      for (int r = 0; r < GST_VIDEO_INFO_COMP_HEIGHT(&outInfo, comps[0]); ++r) {
        const std::size_t at = GST_VIDEO_INFO_PLANE_OFFSET(&outInfo, p) + std::size_t(r) * dst.stride[p];
        ASSERT_EQ(Bytes(got.begin() + at, got.begin() + at + rowBytes), Bytes(want.begin() + at, want.begin() + at + rowBytes))
            << "plane " << p << " row " << r;
      }
    }
    gst_harness_teardown(h);
  }
}

// --- negotiation ---

TEST_F(Gst, ElementsRefuseFormatsTheyDoNotTake) {
  struct Case {
    const char* element;
    GstVideoFormat format;
  };
  // The refused formats include near relatives of accepted ones: RGBA differs from BGRA just in
  // byte order, and NV12 from I420 just in how chroma is stored.
  const Case cases[] = {{"lumoconvconvert", GST_VIDEO_FORMAT_NV16}, {"lumoconvconvert", GST_VIDEO_FORMAT_v210},
                        {"lumoconvdenoise", GST_VIDEO_FORMAT_BGRA}, {"lumoconvdenoise", GST_VIDEO_FORMAT_NV12},
                        {"lumoconveffect", GST_VIDEO_FORMAT_I420}, {"lumoconveffect", GST_VIDEO_FORMAT_RGBA},
                        {"lumoconvoverlay", GST_VIDEO_FORMAT_ARGB}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.element) + " " + gst_video_format_to_string(c.format));
    GstHarness* h = gst_harness_new(c.element);
    const GstVideoInfo info = Info(c.format, 32, 32);
    gst_harness_set_src_caps_str(h, CapsOf(info).c_str());
    // Setting the caps reports nothing back to the test, so the refusal shows up as the result of
    // the first push.
    EXPECT_EQ(gst_harness_push(h, BufferOf(Bytes(GST_VIDEO_INFO_SIZE(&info)), 0)), GST_FLOW_NOT_NEGOTIATED);
    gst_harness_teardown(h);
  }
}

TEST_F(Gst, ConvertRefusesColourMatricesTheLibraryDoesNotHave) {
  for (const char* colorimetry : {"smpte240m", "2:2:0:0"}) {  // SMPTE 240M, FCC
    SCOPED_TRACE(colorimetry);
    GstHarness* h = gst_harness_new("lumoconvconvert");
    const std::string in = std::string("video/x-raw,format=I420,width=32,height=32,framerate=25/1,colorimetry=") + colorimetry;
    // Size, rate and pixel formats are ones the element can convert, which leaves the input's
    // matrix as the reason for refusal.
    gst_harness_set_caps_str(h, in.c_str(), "video/x-raw,format=BGRA,width=32,height=32,framerate=25/1");
    // 32 * 32 * 3 / 2 = 1536 bytes is exactly one I420 frame, so the buffer size cannot be what
    // fails.
    EXPECT_EQ(gst_harness_push(h, BufferOf(Bytes(32 * 32 * 3 / 2), 0)), GST_FLOW_NOT_NEGOTIATED);
    gst_harness_teardown(h);
  }
}

TEST_F(Gst, BadSettingsAreElementErrorsNotCrashes) {
  // Covers an unknown look, a mask file and an overlay file that do not exist, and an overlay with
  // no location set.
  const char* launches[] = {"lumoconveffect look=no-such-look", "lumoconveffect look=tint-screen masks=/nonexistent.png",
                            "lumoconvoverlay location=/nonexistent.png", "lumoconvoverlay"};
  for (const char* launch : launches) {
    SCOPED_TRACE(launch);
    GstHarness* h = gst_harness_new_parse(launch);
    const GstVideoInfo info = Info(GST_VIDEO_FORMAT_BGRx, 32, 32);
    gst_harness_set_src_caps_str(h, CapsOf(info).c_str());
    const GstFlowReturn ret = gst_harness_push(h, BufferOf(Bytes(GST_VIDEO_INFO_SIZE(&info)), 0));
    // Either result is accepted, because a bad setting may stop negotiation or be reported as an
    // element error; what matters is that the push fails and teardown still works.
    EXPECT_TRUE(ret == GST_FLOW_ERROR || ret == GST_FLOW_NOT_NEGOTIATED) << gst_flow_get_name(ret);
    gst_harness_teardown(h);
  }
}

}  // namespace
