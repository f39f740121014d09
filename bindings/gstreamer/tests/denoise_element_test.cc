// lumoconvdenoise against CVideoFilter called directly on the same frames.
#include <string>
#include <vector>

#include "gst_test_support.h"
#include "lumoconv2/video_filter.h"

namespace lumoconv2::gst_test {
namespace {

// I420/YV12 frame in GStreamer's layout <-> the denoiser's contiguous one
// (chroma planes of floor(w/2) x floor(h/2) at w*h and w*h*5/4).
Bytes ToContiguous(const GstVideoInfo& info, const Bytes& frame) {
  const int w = GST_VIDEO_INFO_WIDTH(&info), h = GST_VIDEO_INFO_HEIGHT(&info);
  const std::size_t luma = std::size_t(w) * h;
  // With odd sizes the planes do not fill this buffer. 37x23 has 851 luma bytes and 1276 in all;
  // the chroma planes of 18 * 11 = 198 bytes start at 851 and 1063, and the gaps after them stay
  // zero.
  Bytes out(luma * 3 / 2);
  for (int p = 0; p < 3; ++p) {
    // Rounding down differs from GStreamer, which rounds chroma up: a 37x23 frame stores 19x12
    // chroma samples, of which 18x11 are taken here.
    const int pw = p ? w / 2 : w, ph = p ? h / 2 : h;
    // p follows the planes in memory order, so the second block is U for I420 and V for YV12.
    // Nothing is swapped.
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
  // `frame` is a by-value copy. What the loops below do not reach, the row padding and the last
  // chroma column and row of an odd size, keeps the input's bytes, and the tests expect the same
  // from the element.
  const int w = GST_VIDEO_INFO_WIDTH(&info), h = GST_VIDEO_INFO_HEIGHT(&info);
  const std::size_t luma = std::size_t(w) * h;
  for (int p = 0; p < 3; ++p) {
    const int pw = p ? w / 2 : w, ph = p ? h / 2 : h;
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
  // One filter object serves the whole stream because its temporal history runs from call to call.
  // The second argument is the inverse of `motion`: 0 when motion search is on.
  CVideoFilter filter(1, motion ? 0 : 1);
  filter.SetStrength(strength);
  std::vector<Bytes> out;
  Bytes last;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    Bytes c = ToContiguous(info, frames[i]);
    if (spatial) filter.DoSpaceFilter(c.data(), w, h);
    // Without the temporal filter there is no delay: each frame yields its own output at once, and
    // the closing call after the loop is skipped.
    if (!temporal) {
      out.push_back(WithContiguous(info, frames[i], c));
      continue;
    }
    // Saved after the spatial filter but before the temporal call, which overwrites c with output
    // for the previous frame. The closing call needs this frame as it went in.
    last = c;
    // A return of 1 means that c now holds the filtered previous frame, hence frames[i - 1] for
    // the bytes around the planes. The first frame only fills the history, and i - 1 depends on
    // that call not returning 1.
    if (filter.DoTempalFilter(c.data(), w, h, CT_YV12) == 1) out.push_back(WithContiguous(info, frames[i - 1], c));
  }
  // Feeding the last frame a second time pushes it out of the filter, so n input frames give n
  // outputs: n - 1 from the loop and one from here.
  if (temporal && !frames.empty() && filter.DoTempalFilter(last.data(), w, h, CT_YV12) == 1)
    out.push_back(WithContiguous(info, frames.back(), last));
  return out;
}

// Frames with a moving bright block over noise, so the motion search has work.
std::vector<Bytes> MovingFrames(const GstVideoInfo& info, int count, uint32_t seed) {
  std::vector<Bytes> frames;
  const int w = GST_VIDEO_INFO_WIDTH(&info), h = GST_VIDEO_INFO_HEIGHT(&info);
  for (int t = 0; t < count; ++t) {
    Bytes f = RandomBytes(GST_VIDEO_INFO_SIZE(&info), seed + t);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Only luma is reshaped; chroma and row padding keep the random bytes.
        uint8_t& v = f[GST_VIDEO_INFO_PLANE_OFFSET(&info, 0) + std::size_t(y) * GST_VIDEO_INFO_PLANE_STRIDE(&info, 0) + x];
        // A 16x16 block that moves 3 pixels to the right per frame: x runs from 2 to 17 at t = 0
        // and from 8 to 23 at t = 2, with y fixed at 4 to 19.
        const bool block = x >= 2 + 3 * t && x < 18 + 3 * t && y >= 4 && y < 20;
        // The noise is squeezed into 200..215 inside the block and 60..83 outside, so the block
        // stands out while both areas stay noisy.
        v = static_cast<uint8_t>(block ? 200 + v % 16 : 60 + v % 24);
      }
    frames.push_back(f);
  }
  return frames;
}

// Parallel vectors: bytes[i] and pts[i] come from the same output buffer, in the order the buffers
// were pulled.
struct DenoiseRun {
  std::vector<Bytes> bytes;
  std::vector<GstClockTime> pts;
};

// Takes over the references in `buffers` and releases them after copying, so the caller must not
// touch those pointers afterwards.
DenoiseRun Collect(std::vector<GstBuffer*> buffers) {
  DenoiseRun run;
  for (GstBuffer* b : buffers) {
    run.bytes.push_back(BytesOf(b));
    run.pts.push_back(GST_BUFFER_PTS(b));
  }
  UnrefAll(buffers);
  return run;
}

// Frame i is stamped (firstIndex + i) * 40 ms, the frame spacing at 25 fps. The harness takes each
// buffer. A failed ASSERT leaves only this helper, not the calling test.
void PushFrames(GstHarness* h, const std::vector<Bytes>& frames, int firstIndex) {
  for (std::size_t i = 0; i < frames.size(); ++i)
    ASSERT_EQ(gst_harness_push(h, BufferOf(frames[i], (firstIndex + i) * 40 * GST_MSECOND)), GST_FLOW_OK);
}

TEST_F(Gst, DenoiseMatchesTheLibraryOneFrameLateWithInputTimestamps) {
  struct Case {
    GstVideoFormat format;
    int w, h;
    // This string configures the element, while the four values below configure the model; both
    // must describe the same settings.
    const char* properties;
    bool temporal, spatial, motion;
    float strength;
  };
  // The last two strength=6 rows differ from each other only by n-threads and share one expected
  // result, so splitting the work must not change the output.
  const Case cases[] = {
      {GST_VIDEO_FORMAT_I420, 64, 48, "", true, true, true, 0},
      {GST_VIDEO_FORMAT_YV12, 50, 30, "", true, true, true, 0},  // padded rows
      {GST_VIDEO_FORMAT_I420, 37, 23, "spatial=false", true, false, true, 0},  // odd: ceil chroma in the buffers
      {GST_VIDEO_FORMAT_I420, 48, 32, "motion-search=false", true, true, false, 0},
      {GST_VIDEO_FORMAT_I420, 40, 24, "temporal=false", false, true, true, 0},
      {GST_VIDEO_FORMAT_I420, 64, 48, "strength=6", true, true, true, 6},
      {GST_VIDEO_FORMAT_I420, 64, 48, "strength=-1", true, true, true, LC2_STRENGTH_AUTO},
      {GST_VIDEO_FORMAT_I420, 64, 48, "strength=6 n-threads=4", true, true, true, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.properties);
    const GstVideoInfo info = Info(c.format, c.w, c.h);
    const std::vector<Bytes> frames = MovingFrames(info, 5, 10);
    GstHarness* h = gst_harness_new_parse((std::string("lumoconvdenoise ") + c.properties).c_str());
    gst_harness_set_src_caps_str(h, CapsOf(info).c_str());
    PushFrames(h, frames, 0);
    if (c.temporal) {
      // One frame is still held back before end of stream: 5 pushed, 4 received. The EOS event
      // below brings out the fifth.
      EXPECT_EQ(gst_harness_buffers_received(h), frames.size() - 1);
    }
    gst_harness_push_event(h, gst_event_new_eos());
    const DenoiseRun run = Collect(PullAll(h));
    const std::vector<Bytes> want = DenoiseModel(info, frames, c.temporal, c.spatial, c.motion, c.strength);
    ASSERT_EQ(run.bytes.size(), frames.size());
    ASSERT_EQ(want.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      // Although a frame leaves only once its successor arrives, it must carry its own input
      // timestamp, not that of the buffer which triggered it.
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
    // The 25/1 frame rate in these caps is what turns one frame of delay into 40 ms.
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
  DenoiseRun first = Collect(PullAll(h));
  gst_harness_push_event(h, gst_event_new_flush_start());
  gst_harness_push_event(h, gst_event_new_flush_stop(TRUE));
  // A flush stop clears the segment on the pads, so a new one has to go in before further buffers.
  GstSegment segment;
  gst_segment_init(&segment, GST_FORMAT_TIME);
  gst_harness_push_event(h, gst_event_new_segment(&segment));
  PushFrames(h, after, 10);
  gst_harness_push_event(h, gst_event_new_eos());
  DenoiseRun second = Collect(PullAll(h));
  // The model ends its stream and returns three frames, but only two are compared: the flush
  // discards the third inside the element.
  const std::vector<Bytes> wantBefore = DenoiseModel(info, before, true, true, true);
  // A new model starts with empty history, so a match shows that nothing from before the flush
  // leaks into these frames.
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
  // Both triggers must give the same result: all three old frames, then three new ones filtered
  // with a fresh history.
  for (const bool discont : {false, true}) {
    SCOPED_TRACE(discont ? "discontinuity" : "segment");
    GstHarness* h = gst_harness_new("lumoconvdenoise");
    gst_harness_set_src_caps_str(h, CapsOf(info).c_str());
    PushFrames(h, before, 0);
    if (!discont) {
      GstSegment segment;
      gst_segment_init(&segment, GST_FORMAT_TIME);
      // 1000 ms is also the timestamp of the first buffer that follows, 25 * 40 ms, so the new
      // frames lie inside the segment.
      segment.start = segment.time = 1000 * GST_MSECOND;
      gst_harness_push_event(h, gst_event_new_segment(&segment));
    }
    for (std::size_t i = 0; i < after.size(); ++i) {
      GstBuffer* b = BufferOf(after[i], (25 + i) * 40 * GST_MSECOND);
      if (discont && i == 0) GST_BUFFER_FLAG_SET(b, GST_BUFFER_FLAG_DISCONT);
      ASSERT_EQ(gst_harness_push(h, b), GST_FLOW_OK);
    }
    gst_harness_push_event(h, gst_event_new_eos());
    const DenoiseRun run = Collect(PullAll(h));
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
  // New caps arrive while the third 64x48 frame is still held. It has to leave before the change,
  // at its old size: 4608 bytes against 1456 for 34x26, so a mix-up fails the comparison.
  gst_harness_set_src_caps_str(h, CapsOf(b).c_str());
  PushFrames(h, framesB, 3);
  gst_harness_push_event(h, gst_event_new_eos());
  const DenoiseRun run = Collect(PullAll(h));
  std::vector<Bytes> want = DenoiseModel(a, framesA, true, true, true);
  for (Bytes& f : DenoiseModel(b, framesB, true, true, true)) want.push_back(f);
  ASSERT_EQ(run.bytes.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(run.bytes[i], want[i]) << "frame " << i;
  gst_harness_teardown(h);
}

}  // namespace
}  // namespace lumoconv2::gst_test
