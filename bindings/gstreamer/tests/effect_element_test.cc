// lumoconveffect against the tool's looks run directly on the same frames.
#include <gst/app/gstappsink.h>

#include <cstdio>
#include <string>
#include <vector>

#include "effect_registry.h"
#include "gst_test_support.h"
#include "image.h"
#include "lumoconv2/dfs_filter.h"
#include "mask_textures.h"

namespace lumoconv2::gst_test {
namespace {

// The tool's path for one frame: its masks (or the look's generated ones for
// this size) through a fresh engine.
Bytes EffectModel(const char* look, CpuFeatureFlags flags, const Bytes& frame, int w, int h,
                  const std::vector<lumoconv::Image>* masks = nullptr) {
  const lumoconv::Effect* e = lumoconv::FindEffect(look);
  EXPECT_NE(e, nullptr);
  // Supplied masks go in at their own size; generated ones depend on both the look's type and the
  // frame size.
  const std::vector<lumoconv::Image> m = masks ? *masks : lumoconv::DefaultMasks(e->type, w, h);
  lumoconv::Image image = ImageOf(frame, w, h);
  std::string error;
  // The look is applied in place, so `image` holds the result afterwards and `frame` is left as it
  // was for the caller's own checks.
  EXPECT_TRUE(lumoconv::ApplyEffect(*e, m, flags, &image, &error)) << error;
  return image.bgra;
}

// Counterpart of variant=sse2 for the direct call. The sets build up: 0 for plain, CPU_MMX for
// mmx, that plus CPU_MMXEXT and CPU_SSE for sse, and CPU_SSE2 on top here.
const CpuFeatureFlags kSse2 = CPU_MMX | CPU_MMXEXT | CPU_SSE | CPU_SSE2;

TEST_F(Gst, EffectMatchesTheToolsLookAcrossASizeChange) {
  struct Case {
    const char* look;
    const char* variant;
    // Must name the same instruction set as `variant`, so that the element and the model are asked
    // for the same code path.
    CpuFeatureFlags flags;
    const char* more;  // further properties
  };
  const Case cases[] = {{"tint-screen", "plain", 0, ""},
                        {"curve-darken", "sse2", kSse2, ""},
                        {"hue-colorize", "mmx", CPU_MMX, ""},
                        {"pinch", "sse", CPU_MMX | CPU_MMXEXT | CPU_SSE, " n-threads=3"},
                        {"color-sketch", "sse2", kSse2, " n-threads=0"}};  // split frames: the same bytes
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.look) + c.more);
    const std::string launch = std::string("lumoconveffect look=") + c.look + " variant=" + c.variant + c.more;
    GstHarness* h = gst_harness_new_parse(launch.c_str());
    // Both sizes go through one element, while the model starts afresh for each. Masks or engine
    // state kept from 80x60 would show up as differences at 37x23, which also covers odd
    // dimensions.
    for (auto [w, hgt] : {std::pair{80, 60}, std::pair{37, 23}}) {
      const GstVideoInfo info = Info(GST_VIDEO_FORMAT_BGRx, w, hgt);
      gst_harness_set_src_caps_str(h, CapsOf(info).c_str());
      const Bytes frame = RandomBytes(GST_VIDEO_INFO_SIZE(&info), 70 + w);
      GstBuffer* out = gst_harness_push_and_pull(h, BufferOf(frame, 0));
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(BytesOf(out), EffectModel(c.look, c.flags, frame, w, hgt)) << w << "x" << hgt;
      gst_buffer_unref(out);
    }
    gst_harness_teardown(h);
  }
}

TEST_F(Gst, EffectUsesMaskFilesFittedToTheFrames) {
  std::vector<lumoconv::Image> masks;
  std::string paths, error;
  for (int i = 0; i < 2; ++i) {
    // The masks are 96x64 and the frames 72x40, so neither dimension matches and the masks cannot
    // be used without fitting.
    masks.push_back(ImageOf(RandomBytes(96 * 64 * 4, 90 + i), 96, 64));
    // The random bytes include alpha, so the image is marked as having it before it is written;
    // the model later uses this in-memory copy while the element reads the file.
    masks.back().hasAlpha = true;
    const std::string path = TempPath("lumoconv_gst_mask" + std::to_string(i) + ".png");
    ASSERT_TRUE(lumoconv::WritePng(path, masks.back(), &error)) << error;
    // The property takes a comma-separated list, and its order has to match the order of `masks`.
    paths += (i ? "," : "") + path;
  }
  GstHarness* h = gst_harness_new_parse(("lumoconveffect look=burn-screen variant=sse2 masks=" + paths).c_str());
  const GstVideoInfo info = Info(GST_VIDEO_FORMAT_BGRA, 72, 40);
  gst_harness_set_src_caps_str(h, CapsOf(info).c_str());
  const Bytes frame = RandomBytes(GST_VIDEO_INFO_SIZE(&info), 99);
  GstBuffer* out = gst_harness_push_and_pull(h, BufferOf(frame, 0));
  ASSERT_NE(out, nullptr);
  // The model receives the masks unfitted, so ApplyEffect does the fitting on this side.
  EXPECT_EQ(BytesOf(out), EffectModel("burn-screen", kSse2, frame, 72, 40, &masks));
  gst_buffer_unref(out);
  gst_harness_teardown(h);
  for (int i = 0; i < 2; ++i) std::remove(TempPath("lumoconv_gst_mask" + std::to_string(i) + ".png").c_str());
}

TEST_F(Gst, EffectHonoursPaddedRowsOfAVideoMeta) {
  // A row is 30 * 4 = 120 pixel bytes plus 16 of padding, 136 in all, whereas the caps alone would
  // imply 120.
  const int w = 30, h = 20, stride = w * 4 + 16;
  Bytes padded = RandomBytes(std::size_t(stride) * h, 97), packed;
  // The model expects rows without gaps, so it gets the same pixels with the padding cut out.
  for (int r = 0; r < h; ++r) packed.insert(packed.end(), padded.begin() + r * stride, padded.begin() + r * stride + w * 4);
  GstBuffer* in = BufferOf(padded, 0);
  gsize offsets[GST_VIDEO_MAX_PLANES] = {0};
  gint strides[GST_VIDEO_MAX_PLANES] = {stride};
  // The meta overrides the layout implied by the caps. An element that ignored it would read
  // padding as pixels from the second row on.
  gst_buffer_add_video_meta_full(in, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_FORMAT_BGRx, w, h, 1, offsets, strides);
  GstHarness* hs = gst_harness_new_parse("lumoconveffect look=curve-screen variant=plain");
  gst_harness_set_src_caps_str(hs, CapsOf(Info(GST_VIDEO_FORMAT_BGRx, w, h)).c_str());
  GstBuffer* out = gst_harness_push_and_pull(hs, in);
  ASSERT_NE(out, nullptr);
  const Bytes got = BytesOf(out), want = EffectModel("curve-screen", 0, packed, w, h);
  gst_buffer_unref(out);
  // The output keeps the padded layout of the input, 136 * 20 = 2720 bytes, which the row offsets
  // below rely on.
  ASSERT_EQ(got.size(), padded.size());
  for (int r = 0; r < h; ++r) {
    EXPECT_EQ(Bytes(got.begin() + r * stride, got.begin() + r * stride + w * 4),
              Bytes(want.begin() + r * w * 4, want.begin() + (r + 1) * w * 4)) << "row " << r;
    // The padding must come through unchanged, so the effect may not write past the last pixel of
    // a row.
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
  // Alpha is byte 3 of each BGRA pixel, so indices 3, 7, 11 and so on take the input's value,
  // whatever the look wrote there.
  for (std::size_t i = 3; i < want.size(); i += 4) want[i] = frame[i];
  EXPECT_EQ(BytesOf(out), want);
  gst_buffer_unref(out);
  gst_harness_teardown(h);
}

// Frames from a real pipeline: videotestsrc into appsink, with and without the element.
std::vector<Bytes> RunPipeline(const std::string& middle) {
  // `middle` brings its own trailing "!", so an empty string links the source straight to the
  // sink. The three-buffer limit ends the stream, and sync=false spares waiting on the clock.
  const std::string launch = "videotestsrc num-buffers=3 pattern=smpte ! video/x-raw,format=BGRx,width=66,height=50 ! " +
                             middle + " appsink name=sink sync=false";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(launch.c_str(), &error);
  EXPECT_EQ(error, nullptr) << (error ? error->message : "");
  if (!pipeline) return {};
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  std::vector<Bytes> frames;
  // The pull blocks until a frame is ready and returns null at end of stream, which ends the loop.
  while (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink))) {
    frames.push_back(BytesOf(gst_sample_get_buffer(sample)));
    gst_sample_unref(sample);
  }
  // An element must be back in the NULL state before its last reference goes.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  // gst_bin_get_by_name returned a reference of its own, separate from the one the pipeline holds.
  gst_object_unref(sink);
  gst_object_unref(pipeline);
  return frames;
}

TEST_F(Gst, EffectInAPipelineMatchesTheLibraryOnTheSourceFrames) {
  // The source runs twice, once bare and once filtered, so the comparison depends on videotestsrc
  // drawing the same frames in both runs.
  const std::vector<Bytes> source = RunPipeline("");
  const std::vector<Bytes> filtered = RunPipeline("lumoconveffect look=color-sketch variant=plain !");
  ASSERT_EQ(source.size(), 3u);
  ASSERT_EQ(filtered.size(), source.size());
  for (std::size_t i = 0; i < source.size(); ++i)
    EXPECT_EQ(filtered[i], EffectModel("color-sketch", 0, source[i], 66, 50)) << "frame " << i;
}

}  // namespace
}  // namespace lumoconv2::gst_test
