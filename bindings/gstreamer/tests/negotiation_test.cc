// Formats and settings the elements refuse, as GStreamer errors.
#include <string>

#include "gst_test_support.h"

namespace lumoconv2::gst_test {
namespace {

// Each pair gets its own harness, so a refusal cannot carry over to the next case. The refusal
// shows up as the flow return of the first buffer pushed after the caps.
TEST_F(Gst, ElementsRefuseFormatsTheyDoNotTake) {
  struct Case {
    const char* element;
    GstVideoFormat format;
  };
  const Case cases[] = {{"lumoconvconvert", GST_VIDEO_FORMAT_NV16}, {"lumoconvconvert", GST_VIDEO_FORMAT_v210},
                        {"lumoconvdenoise", GST_VIDEO_FORMAT_BGRA}, {"lumoconvdenoise", GST_VIDEO_FORMAT_NV12},
                        {"lumoconveffect", GST_VIDEO_FORMAT_I420}, {"lumoconveffect", GST_VIDEO_FORMAT_RGBA},
                        {"lumoconvoverlay", GST_VIDEO_FORMAT_ARGB}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.element) + " " + gst_video_format_to_string(c.format));
    GstHarness* h = gst_harness_new(c.element);
    const GstVideoInfo info = Info(c.format, 32, 32);
    gst_harness_set_src_caps_str(h, CapsOf(info).c_str());
    // The zeroed buffer has exactly the size that info gives for the format, so a short buffer
    // cannot be the cause of the error. The push takes ownership of the buffer, whatever it
    // returns, so there is no unref here.
    EXPECT_EQ(gst_harness_push(h, BufferOf(Bytes(GST_VIDEO_INFO_SIZE(&info)), 0)), GST_FLOW_NOT_NEGOTIATED);
    gst_harness_teardown(h);
  }
}

TEST_F(Gst, ConvertRefusesColourMatricesTheLibraryDoesNotHave) {
  for (const char* colorimetry : {"smpte240m", "2:2:0:0"}) {  // SMPTE 240M, FCC
    SCOPED_TRACE(colorimetry);
    GstHarness* h = gst_harness_new("lumoconvconvert");
    // The second value is GStreamer's numeric form, range:matrix:transfer:primaries, and its zeros
    // leave transfer and primaries unknown.
    const std::string in = std::string("video/x-raw,format=I420,width=32,height=32,framerate=25/1,colorimetry=") + colorimetry;
    gst_harness_set_caps_str(h, in.c_str(), "video/x-raw,format=BGRA,width=32,height=32,framerate=25/1");
    // An I420 frame of 32x32 takes 1024 luma bytes and two 16x16 chroma planes of 256, 1536 in
    // all.
    EXPECT_EQ(gst_harness_push(h, BufferOf(Bytes(32 * 32 * 3 / 2), 0)), GST_FLOW_NOT_NEGOTIATED);
    gst_harness_teardown(h);
  }
}

// Either of two flow returns passes, since the test fixes that streaming fails but not whether it
// does so as an element error or as failed negotiation.
TEST_F(Gst, BadSettingsAreElementErrorsNotCrashes) {
  const char* launches[] = {"lumoconveffect look=no-such-look", "lumoconveffect look=tint-screen masks=/nonexistent.png",
                            "lumoconvoverlay location=/nonexistent.png", "lumoconvoverlay"};
  for (const char* launch : launches) {
    SCOPED_TRACE(launch);
    GstHarness* h = gst_harness_new_parse(launch);
    const GstVideoInfo info = Info(GST_VIDEO_FORMAT_BGRx, 32, 32);
    gst_harness_set_src_caps_str(h, CapsOf(info).c_str());
    const GstFlowReturn ret = gst_harness_push(h, BufferOf(Bytes(GST_VIDEO_INFO_SIZE(&info)), 0));
    EXPECT_TRUE(ret == GST_FLOW_ERROR || ret == GST_FLOW_NOT_NEGOTIATED) << gst_flow_get_name(ret);
    gst_harness_teardown(h);
  }
}

}  // namespace
}  // namespace lumoconv2::gst_test
