// Pieces every element of the plugin uses: its always-present pads, and copies
// between mapped frames (rows `stride` apart) and the packed buffers the
// library takes.
#ifndef LUMOCONV2_GST_ELEMENT_SUPPORT_H
#define LUMOCONV2_GST_ELEMENT_SUPPORT_H

#include <gst/video/video.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "lumoconv2/threads.h"

namespace lumoconv2::gst {

// Sink and src pads of the same raw video caps, e.g. formats "{ BGRA, BGRx }".
inline void AddVideoPads(GstElementClass* element, const char* formats) {
  gchar* text = g_strdup_printf("video/x-raw, format=(string)%s, width=" GST_VIDEO_SIZE_RANGE
                                ", height=" GST_VIDEO_SIZE_RANGE ", framerate=" GST_VIDEO_FPS_RANGE,
                                formats);
  GstCaps* caps = gst_caps_from_string(text);
  g_free(text);
  gst_element_class_add_pad_template(element, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
  gst_element_class_add_pad_template(element, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
  gst_caps_unref(caps);
}

// rows x rowBytes bytes between a strided plane and a packed one.
inline void CopyRows(uint8_t* dst, std::size_t dstStride, const uint8_t* src, std::size_t srcStride,
                     std::size_t rowBytes, int rows) {
  for (int r = 0; r < rows; ++r) std::memcpy(dst + dstStride * r, src + srcStride * r, rowBytes);
}

inline uint8_t* PlaneData(GstVideoFrame* frame, int plane) {
  return static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(frame, plane));
}
inline std::size_t PlaneStride(GstVideoFrame* frame, int plane) {
  return static_cast<std::size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(frame, plane));
}

// The n-threads property every element has, as GStreamer's own converters do:
// frames split over that many threads (1, the default: none started; 0: one
// per core), with the same bytes for every count.
class FrameThreads {
 public:
  static void InstallProperty(GObjectClass* object, guint id) {
    g_object_class_install_property(object, id,
        g_param_spec_uint("n-threads", "Threads", "Threads each frame is split over (0: one per core)", 0, 256, 1,
                          static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                                   GST_PARAM_MUTABLE_PLAYING)));
  }

  // Property side, under the object lock.
  void SetCount(guint count) { count_ = count; }
  guint Count() const { return count_; }

  // Streaming side: opens `scope` for one frame's work on a pool of `count`
  // threads (made again when the count changes); leaves it empty for one thread.
  void Enter(guint count, std::optional<UseThreads>* scope) {
    if (count != poolCount_) {
      pool_.reset();
      if (count != 1) pool_ = std::make_unique<ThreadPool>(static_cast<int>(count));
      poolCount_ = count;
    }
    if (pool_) scope->emplace(*pool_);
  }

 private:
  guint count_ = 1;
  guint poolCount_ = 1;
  std::unique_ptr<ThreadPool> pool_;
};

}  // namespace lumoconv2::gst

#endif
