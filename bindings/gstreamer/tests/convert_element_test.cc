// lumoconvconvert against LC2ConvertFrame with the caps' colorimetry.
#include <string>
#include <vector>

#include "gst_test_support.h"
#include "lumoconv2/frame_convert.h"

namespace lumoconv2::gst_test {
namespace {

// Checks that the conversion element produces the same pixels as a direct LC2ConvertFrame call on
// the same input. Each case pushes one buffer of seeded noise through a harness, converts the same
// bytes with the colours spelled out in the case table, and compares plane by plane. FrameIn lets
// the library work in the layout GStreamer derives from the caps: its plane pointers point into
// the byte vector passed in, so that vector must outlive the frame and must not be resized while
// the frame is in use.
LC2Frame FrameIn(const GstVideoInfo& info, LC2PixelFormat format, Bytes& bytes) {
  LC2Frame f{format, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info), {}, {}};
  for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&info); ++p) {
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
    // The expected bytes come from a call that takes no thread count, so this setting must not
    // change the output.
    const char* threads;
  };
  const LC2Colour bt601{LC2_MATRIX_BT601, LC2_RANGE_LIMITED};
  // Numeric colorimetry reads range:matrix:transfer:primaries. 1:4:0:0 is full range with the
  // BT.601 matrix and 1:6:0:0 full range with BT.2020, which the LC2Colour values beside them must
  // repeat.
  const Case cases[] = {
      {"format=I420,width=64,height=48,colorimetry=bt709", "format=BGRA,width=64,height=48", LC2_FMT_I420,
       LC2_FMT_BGRA, {LC2_MATRIX_BT709, LC2_RANGE_LIMITED}, bt601, "1"},
      {"format=I420,width=37,height=23,colorimetry=1:4:0:0", "format=RGB,width=37,height=23", LC2_FMT_I420,
       LC2_FMT_RGB24, {LC2_MATRIX_BT601, LC2_RANGE_FULL}, bt601, "3"},
      {"format=BGRx,width=50,height=30", "format=NV12,width=50,height=30,colorimetry=1:6:0:0", LC2_FMT_BGRA,
       LC2_FMT_NV12, bt601, {LC2_MATRIX_BT2020, LC2_RANGE_FULL}, "0"},
      {"format=YUY2,width=37,height=10,colorimetry=bt601", "format=Y444,width=37,height=10,colorimetry=bt709",
       LC2_FMT_YUY2, LC2_FMT_I444, bt601, {LC2_MATRIX_BT709, LC2_RANGE_LIMITED}, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in) + " -> " + c.out);
    const std::string inCaps = std::string("video/x-raw,framerate=25/1,") + c.in;
    const std::string outCaps = std::string("video/x-raw,framerate=25/1,") + c.out;
    GstHarness* h = gst_harness_new_parse((std::string("lumoconvconvert n-threads=") + c.threads).c_str());
    // Fixing the output caps as well is what makes the element convert; the harness would
    // otherwise leave the output format open.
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
    Bytes got = BytesOf(out), want(got.size(), 0);
    gst_buffer_unref(out);
    const LC2Frame src = FrameIn(inInfo, c.inFormat, in), dst = FrameIn(outInfo, c.outFormat, want);
    ASSERT_EQ(LC2ConvertFrame(&src, &c.inColour, &dst, &c.outColour), LC2_OK);
    // Each plane's pixels, row by row: the padding at row ends is nobody's.
    for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&outInfo); ++p) {
      gint comps[GST_VIDEO_MAX_COMPONENTS];
      gst_video_format_info_component(outInfo.finfo, p, comps);
      // The first component in a plane gives the width of its rows in bytes. The 50-wide NV12
      // chroma plane has 25 samples at a pixel stride of 2, so 50 bytes; 37-wide RGB has 37 * 3 =
      // 111 bytes in a longer stride.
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

}  // namespace
}  // namespace lumoconv2::gst_test
