// lumoconvoverlay: an animated set of PNG overlays composited over BGRA/BGRx
// video at (x, y), in place. The animation runs on the buffers' stream time,
// so it follows the video (seeks, pauses, faster than real time), not the clock.
#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effect_session.h"
#include "elements.h"
#include "overlay_compositor.h"
#include "element_support.h"

namespace {

// The compositor is rebuilt from `location` and `period` when `changed` is set, while the position
// is read anew for each frame. `region` is scratch space of the overlay's size, through which the
// covered pixels travel to the compositor and back.
struct OverlayState {
  std::string location;  // comma-separated PNG paths
  int period = 100;
  int x = 0, y = 0;
  // Starts true so that the first Configure loads the overlays even if no property was set.
  bool changed = true;  // a property changed since the overlays were loaded
  bool usable = false;  // the last load worked
  lumoconv2::bindings::OverlayCompositor compositor;
  std::vector<uint8_t> region;  // the frame's pixels under the overlay, rows packed
  lumoconv2::gst::FrameThreads threads;
};

}  // namespace

struct LumoconvOverlay {
  GstVideoFilter parent;
  OverlayState* state;
};
struct LumoconvOverlayClass {
  GstVideoFilterClass parent_class;
};

G_DEFINE_TYPE(LumoconvOverlay, lumoconv_overlay, GST_TYPE_VIDEO_FILTER)

namespace {

enum { PROP_0, PROP_LOCATION, PROP_PERIOD, PROP_X, PROP_Y, PROP_N_THREADS };

LumoconvOverlay* Self(gpointer p) { return reinterpret_cast<LumoconvOverlay*>(p); }

bool Configure(LumoconvOverlay* self) {
  OverlayState& s = *self->state;
  GST_OBJECT_LOCK(self);
  const bool changed = s.changed;
  const std::string location = s.location;
  const int period = s.period;
  // Cleared together with taking the copies, before the slow loading. A property set in the
  // meantime raises it again and is handled at the next frame.
  s.changed = false;
  GST_OBJECT_UNLOCK(self);
  // Without changes the last outcome is repeated, so a failed load fails each following frame
  // without reading the files or posting the error again.
  if (!changed) return s.usable;
  s.usable = false;
  std::string error;
  std::vector<lumoconv::Image> images;
  // Loading stops at the first step that fails, and `usable` remains false. The period is handed
  // over with the images, which is why changing it also means a reload.
  if (!lumoconv2::bindings::LoadPngList(location, &images, &error) ||
      !s.compositor.Load(images, false, period, &error)) {
    GST_ELEMENT_ERROR(self, RESOURCE, SETTINGS, ("location: %s", error.c_str()), (nullptr));
    return false;
  }
  s.usable = true;
  return true;
}

gboolean SetInfo(GstVideoFilter* filter, GstCaps*, GstVideoInfo*, GstCaps*, GstVideoInfo*) {
  return Configure(Self(filter));
}

// Milliseconds of stream time of the buffer (its timestamp outside the segment).
uint32_t StreamMs(GstBaseTransform* trans, GstBuffer* buffer) {
  const GstClockTime pts = GST_BUFFER_PTS(buffer);
  // A buffer without a timestamp shows the animation as it is at time 0.
  if (!GST_CLOCK_TIME_IS_VALID(pts)) return 0;
  GstClockTime t = pts;
  if (trans->segment.format == GST_FORMAT_TIME) {
    // Stream time is the position in the media rather than the raw timestamp. With a segment that
    // starts at 10 s and has stream time 0 there, a timestamp of 12.5 s gives 2500 ms. Outside the
    // segment the conversion yields no valid time, and the timestamp itself is used.
    const GstClockTime stream = gst_segment_to_stream_time(&trans->segment, GST_FORMAT_TIME, pts);
    if (GST_CLOCK_TIME_IS_VALID(stream)) t = stream;
  }
  // Whole milliseconds, rounded down; the 32-bit value wraps after about 49.7 days.
  return static_cast<uint32_t>(t / GST_MSECOND);
}

GstFlowReturn TransformFrameIp(GstVideoFilter* filter, GstVideoFrame* frame) {
  LumoconvOverlay* self = Self(filter);
  OverlayState& s = *self->state;
  // Also guarantees that the overlay size read below comes from a successful load.
  if (!Configure(self)) return GST_FLOW_ERROR;
  GST_OBJECT_LOCK(self);
  const int ox = s.x, oy = s.y;
  const guint threads = s.threads.Count();
  GST_OBJECT_UNLOCK(self);
  const int w = GST_VIDEO_FRAME_WIDTH(frame), h = GST_VIDEO_FRAME_HEIGHT(frame);
  const int ow = s.compositor.overlayWidth(), oh = s.compositor.overlayHeight();
  // The part of the overlay rectangle inside the frame.
  const int left = std::max(ox, 0), top = std::max(oy, 0);
  // x and y may be as large as G_MAXINT, so the sum is formed in 64 bits before it is limited to
  // the frame. With x = -10, a 64-pixel overlay and a 640-pixel frame, `left` is 0 and `right` is
  // 54.
  const int right = std::min<long long>(static_cast<long long>(ox) + ow, w);
  const int bottom = std::min<long long>(static_cast<long long>(oy) + oh, h);
  // An overlay wholly outside the frame leaves it untouched. This must come before the sizes
  // below, where a negative width would turn into a huge unsigned one.
  if (left >= right || top >= bottom) return GST_FLOW_OK;
  // The compositor draws the whole overlay over a frame of its size: give it
  // the pixels under the overlay and take back the visible part.
  const std::size_t row = static_cast<std::size_t>(ow) * 4, stride = lumoconv2::gst::PlaneStride(frame, 0);
  const std::size_t visible = static_cast<std::size_t>(right - left) * 4;
  // Cleared for every frame, so that parts of the overlay beyond the frame edge lie over zeros and
  // not over pixels left from an earlier frame.
  s.region.assign(row * oh, 0);
  uint8_t* pixels = lumoconv2::gst::PlaneData(frame, 0) + stride * top + static_cast<std::size_t>(left) * 4;
  // Where the visible part begins within the overlay. For x = -10 and y = -5 that is row 5, byte
  // 40, while `pixels` points at the frame's first pixel; for positions inside the frame both
  // offsets are 0.
  uint8_t* inRegion = s.region.data() + row * (top - oy) + static_cast<std::size_t>(left - ox) * 4;
  lumoconv2::gst::CopyRows(inRegion, row, pixels, stride, visible, bottom - top);
  std::optional<lumoconv2::UseThreads> scope;
  s.threads.Enter(threads, &scope);
  // The whole overlay is drawn at its own size, clipped or not; clipping happens only in the two
  // copies around this call.
  if (!s.compositor.Composite(s.region.data(), ow, oh, StreamMs(GST_BASE_TRANSFORM(self), frame->buffer))) {
    GST_ELEMENT_ERROR(self, STREAM, FAILED, ("the overlay cannot be composited"), (nullptr));
    return GST_FLOW_ERROR;
  }
  // The first copy in reverse: same rectangle, source and destination swapped. Frame pixels
  // outside it are not written.
  lumoconv2::gst::CopyRows(pixels, stride, inRegion, row, visible, bottom - top);
  return GST_FLOW_OK;
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
  OverlayState& s = *Self(object)->state;
  GST_OBJECT_LOCK(object);
  switch (id) {
    case PROP_LOCATION:
      // NULL is a valid value for a string property but not for a std::string, so it becomes empty
      // text.
      s.location = g_value_get_string(value) ? g_value_get_string(value) : "";
      s.changed = true;
      break;
    case PROP_PERIOD:
      s.period = g_value_get_int(value);
      s.changed = true;
      break;
    // Position changes need no reload, so `changed` stays as it is and the overlay moves with the
    // next frame.
    case PROP_X: s.x = g_value_get_int(value); break;
    case PROP_Y: s.y = g_value_get_int(value); break;
    case PROP_N_THREADS: s.threads.SetCount(g_value_get_uint(value)); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); break;
  }
  GST_OBJECT_UNLOCK(object);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
  const OverlayState& s = *Self(object)->state;
  GST_OBJECT_LOCK(object);
  switch (id) {
    case PROP_LOCATION: g_value_set_string(value, s.location.c_str()); break;
    case PROP_PERIOD: g_value_set_int(value, s.period); break;
    case PROP_X: g_value_set_int(value, s.x); break;
    case PROP_Y: g_value_set_int(value, s.y); break;
    case PROP_N_THREADS: g_value_set_uint(value, s.threads.Count()); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); break;
  }
  GST_OBJECT_UNLOCK(object);
}

void Finalize(GObject* object) {
  // Releases what the instance init created; the parent's finalize comes last because the instance
  // is gone after it.
  delete Self(object)->state;
  G_OBJECT_CLASS(lumoconv_overlay_parent_class)->finalize(object);
}

}  // namespace

static void lumoconv_overlay_class_init(LumoconvOverlayClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->set_property = SetProperty;
  object->get_property = GetProperty;
  object->finalize = Finalize;
  // All of these may change while playing: TransformFrameIp calls Configure and reads the position
  // again for each frame.
  const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_PLAYING);
  g_object_class_install_property(object, PROP_LOCATION,
      g_param_spec_string("location", "Location",
                          "Comma-separated PNG overlays (straight alpha, one size, at least 16x16), shown in turn",
                          "", flags));
  g_object_class_install_property(object, PROP_PERIOD,
      g_param_spec_int("period", "Period", "Milliseconds of stream time each overlay is shown (<= 0: the first only)",
                       G_MININT, G_MAXINT, 100, flags));
  g_object_class_install_property(object, PROP_X,
      g_param_spec_int("x", "X", "Column of the overlay's left edge", G_MININT, G_MAXINT, 0, flags));
  g_object_class_install_property(object, PROP_Y,
      g_param_spec_int("y", "Y", "Row of the overlay's top edge", G_MININT, G_MAXINT, 0, flags));
  lumoconv2::gst::FrameThreads::InstallProperty(object, PROP_N_THREADS);

  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(element, "LumoConv2 overlay", "Filter/Effect/Video",
      "Animated premultiplied-alpha overlays from PNG files, timed by the stream, in place", "LumoConv2");
  lumoconv2::gst::AddVideoPads(element, "{ BGRA, BGRx }");

  // With equal caps on both pads, TRUE would put the base class into passthrough and no overlay
  // would be drawn.
  GST_BASE_TRANSFORM_CLASS(klass)->passthrough_on_same_caps = FALSE;
  GstVideoFilterClass* filter = GST_VIDEO_FILTER_CLASS(klass);
  filter->set_info = SetInfo;
  filter->transform_frame_ip = TransformFrameIp;
}

// The instance memory is only zeroed by GObject, so the C++ members and their defaults come from
// this allocation.
static void lumoconv_overlay_init(LumoconvOverlay* self) { self->state = new OverlayState(); }
