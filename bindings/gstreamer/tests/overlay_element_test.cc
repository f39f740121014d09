// lumoconvoverlay against the compositing rule, timed by buffer timestamps.
#include <cstdio>
#include <string>
#include <vector>

#include "gst_test_support.h"
#include "image.h"

namespace lumoconv2::gst_test {
namespace {

TEST_F(Gst, OverlayFollowsBufferTimestampsAndIsClippedToTheFrame) {
  // The overlay covers columns 30 to 45 and rows -4 to 15 of a 40x30 frame, so it is cut at the
  // right and top edges; columns 30 to 39 and rows 0 to 15 remain.
  const int ow = 16, oh = 20, fw = 40, fh = 30, x = 30, y = -4, period = 40;
  std::vector<Bytes> straight;
  std::string paths, error;
  for (int i = 0; i < 2; ++i) {
    straight.push_back(RandomBytes(ow * oh * 4, 110 + i));
    for (int p = 0; p < 8; ++p) straight[i][4 * p + 3] = p % 2 ? 255 : 0;  // both alpha extremes
    lumoconv::Image image = ImageOf(straight[i], ow, oh);
    image.hasAlpha = true;
    const std::string path = TempPath("lumoconv_gst_overlay" + std::to_string(i) + ".png");
    ASSERT_TRUE(lumoconv::WritePng(path, image, &error)) << error;
    paths += (i ? "," : "") + path;
  }
  // The expected bytes do not depend on the thread count, so both runs must give the same picture.
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(std::string("n-threads=") + threads);
    GstHarness* h = gst_harness_new_parse(("lumoconvoverlay location=" + paths + " period=" + std::to_string(period) +
                                           " x=" + std::to_string(x) + " y=" + std::to_string(y) +
                                           " n-threads=" + threads).c_str());
    const GstVideoInfo info = Info(GST_VIDEO_FORMAT_BGRA, fw, fh);
    gst_harness_set_src_caps_str(h, CapsOf(info).c_str());
    // Stream time in ms -> overlay shown: floor(t / period) mod 2.
    for (const auto& [ms, index] : {std::pair{0, 0}, std::pair{39, 0}, std::pair{45, 1}, std::pair{80, 0}}) {
      // With a period of 40, 39 ms is still in the first overlay's span, 45 / 40 = 1 picks the
      // second, and 80 / 40 = 2 wraps round to the first.
      const Bytes frame = RandomBytes(GST_VIDEO_INFO_SIZE(&info), 120 + ms);
      // BufferOf copies the bytes and the push consumes only that copy, so frame is still intact
      // as the base of want.
      GstBuffer* out = gst_harness_push_and_pull(h, BufferOf(frame, ms * GST_MSECOND));
      ASSERT_NE(out, nullptr);
      // Premultiplied overlay pixel over the frame: alpha 0 keeps the frame, 255
      // takes the overlay, otherwise f * (256 - a) >> 8 plus the overlay byte.
      Bytes want = frame;
      for (int r = 0; r < oh; ++r)
        for (int c = 0; c < ow; ++c) {
          const int fx = x + c, fy = y + r;
          if (fx < 0 || fy < 0 || fx >= fw || fy >= fh) continue;
          const uint8_t* s = &straight[index][(std::size_t(r) * ow + c) * 4];
          uint8_t* f = &want[(std::size_t(fy) * fw + fx) * 4];
          const unsigned a = s[3];
          for (int k = 0; k < 4; ++k) {
            // Colour is premultiplied with rounding and alpha is taken as it is. For s = 200, a =
            // 128, f = 100: m = 25727 / 255 = 100, the frame keeps 100 * 128 >> 8 = 50, and the
            // result is 150. The sum cannot pass 255, because m is at most a and the frame's share
            // at most 255 - a.
            const unsigned m = k == 3 ? a : (s[k] * a + 127) / 255;
            if (a == 255) f[k] = static_cast<uint8_t>(m);
            else if (a != 0) f[k] = static_cast<uint8_t>(((f[k] * (256 - a)) >> 8) + m);
          }
        }
      // The whole frame is compared, so a write outside the clipped rectangle fails too.
      EXPECT_EQ(BytesOf(out), want) << "at " << ms << " ms";
      gst_buffer_unref(out);
    }
    gst_harness_teardown(h);
  }
  for (int i = 0; i < 2; ++i) std::remove(TempPath("lumoconv_gst_overlay" + std::to_string(i) + ".png").c_str());
}

}  // namespace
}  // namespace lumoconv2::gst_test
