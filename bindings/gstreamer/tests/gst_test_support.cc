#include "gst_test_support.h"

#include <cstdlib>
#include <random>

namespace lumoconv2::gst_test {

namespace {

// GStreamer for the whole run; gst_deinit at the end frees what it keeps, so a
// leak checker reports only what the elements lose.
class GstEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { gst_init(nullptr, nullptr); }
  void TearDown() override { gst_deinit(); }
};
const ::testing::Environment* const kGst = ::testing::AddGlobalTestEnvironment(new GstEnvironment);

}  // namespace

Bytes RandomBytes(std::size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (uint8_t& v : b) v = static_cast<uint8_t>(rng() >> 24);
  return b;
}

GstVideoInfo Info(GstVideoFormat format, int w, int h) {
  GstVideoInfo info;
  gst_video_info_set_format(&info, format, w, h);
  GST_VIDEO_INFO_FPS_N(&info) = 25;
  GST_VIDEO_INFO_FPS_D(&info) = 1;
  return info;
}

std::string CapsOf(const GstVideoInfo& info) {
  GstCaps* caps = gst_video_info_to_caps(&info);
  gchar* text = gst_caps_to_string(caps);
  std::string s = text;
  g_free(text);
  gst_caps_unref(caps);
  return s;
}

// A buffer of `info` holding `bytes` (the plane layout of info: strides, offsets).
GstBuffer* BufferOf(const Bytes& bytes, GstClockTime pts) {
  GstBuffer* b = gst_buffer_new_memdup(bytes.data(), bytes.size());
  GST_BUFFER_PTS(b) = pts;
  GST_BUFFER_DURATION(b) = 40 * GST_MSECOND;
  return b;
}

Bytes BytesOf(GstBuffer* b) {
  Bytes out(gst_buffer_get_size(b));
  gst_buffer_extract(b, 0, out.data(), out.size());
  return out;
}

std::vector<GstBuffer*> PullAll(GstHarness* h) {
  std::vector<GstBuffer*> out;
  while (GstBuffer* b = gst_harness_try_pull(h)) out.push_back(b);
  return out;
}

void UnrefAll(std::vector<GstBuffer*>& buffers) {
  for (GstBuffer* b : buffers) gst_buffer_unref(b);
  buffers.clear();
}

lumoconv::Image ImageOf(const Bytes& bgra, int w, int h) {
  lumoconv::Image image(w, h);
  image.bgra = bgra;
  return image;
}

std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("LUMOCONV2_TEST_TMP");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

}  // namespace lumoconv2::gst_test
