// lumoconvdenoise: CVideoFilter on I420/YV12 video. The temporal filter hands
// each frame back one frame later, so the element holds the newest input and
// pushes the frame before it, filtered, with that frame's own timestamps. The
// held frame goes out at EOS, before a caps change, a new segment and a
// discontinuity, each of which starts a new history; a flush drops it.
#include <gst/base/gstbasetransform.h>
#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include <memory>
#include <vector>

#include "denoise_pipeline.h"
#include "elements.h"
#include "element_support.h"

using lumoconv::DenoiseOptions;
using lumoconv::DenoisePipeline;

namespace {

// State behind one denoiser instance. `work` is the single exchange area: ToWork packs the input
// into it, the pipeline replaces its contents in Push or Flush, and FromWork copies the result
// into the buffer that leaves. `held` owns a buffer reference, and while it is set `stream`
// exists, because Stop drops the held buffer before it resets the pipeline.
struct DenoiseState {
  DenoiseOptions options;
  std::unique_ptr<DenoisePipeline> stream;
  std::vector<uint8_t> work;  // one frame in the denoiser's contiguous layout
  GstBuffer* held = nullptr;  // newest input, not yet output
  lumoconv2::gst::FrameThreads threads;
};

}  // namespace

// GObject allocates this as zeroed memory and runs no C++ constructors, so the members that need
// construction sit behind the `state` pointer. `parent` has to stay first, since the casts between
// the types rely on it.
struct LumoconvDenoise {
  GstVideoFilter parent;
  DenoiseState* state;
};
struct LumoconvDenoiseClass {
  GstVideoFilterClass parent_class;
};

// Defines lumoconv_denoise_get_type, which elements.h declares for the plugin, so it stays outside
// the anonymous namespace. It also provides lumoconv_denoise_parent_class, which the overrides
// below use to chain up.
G_DEFINE_TYPE(LumoconvDenoise, lumoconv_denoise, GST_TYPE_VIDEO_FILTER)

namespace {

enum { PROP_0, PROP_TEMPORAL, PROP_SPATIAL, PROP_MOTION_SEARCH, PROP_STRENGTH, PROP_N_THREADS };

LumoconvDenoise* Self(gpointer p) { return reinterpret_cast<LumoconvDenoise*>(p); }

// Plane layout of the negotiated frames: Y, then the chroma planes in memory order.
void ToWork(DenoiseState& s, GstVideoFrame* frame) {
  const int w = GST_VIDEO_FRAME_WIDTH(frame), h = GST_VIDEO_FRAME_HEIGHT(frame);
  // Sized again for every frame, so a new resolution needs no separate setup; resize keeps the
  // allocation when the size is unchanged.
  s.work.resize(DenoisePipeline::FrameBytes(w, h));
  using namespace lumoconv2::gst;
  CopyRows(s.work.data(), w, PlaneData(frame, 0), PlaneStride(frame, 0), w, h);
  // Chroma is copied at w / 2 by h / 2, rounded down: a 641-pixel-wide frame gives 320 bytes per
  // chroma row. FromWork uses the same plane order, so the chroma planes of YV12 return to their
  // own places.
  for (int p = 0; p < 2; ++p)
    CopyRows(s.work.data() + DenoisePipeline::ChromaOffset(w, h, p), w / 2, PlaneData(frame, p + 1),
             PlaneStride(frame, p + 1), w / 2, h / 2);
}

// Writes the work frame back; a last chroma column or row of odd sizes keeps its input bytes.
void FromWork(const DenoiseState& s, GstVideoFrame* frame) {
  const int w = GST_VIDEO_FRAME_WIDTH(frame), h = GST_VIDEO_FRAME_HEIGHT(frame);
  using namespace lumoconv2::gst;
  CopyRows(PlaneData(frame, 0), PlaneStride(frame, 0), s.work.data(), w, w, h);
  for (int p = 0; p < 2; ++p)
    CopyRows(PlaneData(frame, p + 1), PlaneStride(frame, p + 1),
             s.work.data() + DenoisePipeline::ChromaOffset(w, h, p), w / 2, w / 2, h / 2);
}

// Writes the work frame into `buffer` (made writable); null when it cannot be mapped.
GstBuffer* WithWork(LumoconvDenoise* self, GstBuffer* buffer) {
  // Takes over the caller's reference and returns a buffer with a single owner, copying if others
  // still share it. The caller must go on with the returned pointer, not the one it passed in.
  buffer = gst_buffer_make_writable(buffer);
  GstVideoFrame frame;
  // Mapped with the current in_info, so a held frame has to be written before new caps replace
  // that info; SinkEvent keeps this order.
  if (!gst_video_frame_map(&frame, &GST_VIDEO_FILTER(self)->in_info, buffer, GST_MAP_WRITE)) {
    // The reference is released here, so a caller that gets null has nothing left to free.
    gst_buffer_unref(buffer);
    return nullptr;
  }
  FromWork(*self->state, &frame);
  gst_video_frame_unmap(&frame);
  return buffer;
}

// Discards without pushing, and restarts the pipeline so that the next frame is not filtered
// against frames from before the flush. The check on `stream` is needed because Finalize comes
// here after Stop has reset it, or when Start never ran.
void DropHeld(DenoiseState& s) {
  if (s.held) gst_buffer_unref(s.held);
  s.held = nullptr;
  if (s.stream) s.stream->Restart();
}

// Opens the thread scope for one frame's work.
void EnterThreads(LumoconvDenoise* self, std::optional<lumoconv2::UseThreads>* scope) {
  // The lock covers only reading the count. Enter may tear down and build a thread pool, which
  // should not block property access.
  GST_OBJECT_LOCK(self);
  const guint threads = self->state->threads.Count();
  GST_OBJECT_UNLOCK(self);
  self->state->threads.Enter(threads, scope);
}

// Pushes the held frame, filtered against a repeat of itself.
GstFlowReturn PushHeld(LumoconvDenoise* self) {
  DenoiseState& s = *self->state;
  GstBuffer* held = s.held;
  // Ownership moves to the local variable before anything else, so whichever way this ends, the
  // frame cannot be pushed or released a second time.
  s.held = nullptr;
  // Nothing is held before the first frame or with the temporal filter off. Returning here also
  // keeps an early event from reaching `stream` before Start has created it.
  if (!held) return GST_FLOW_OK;
  bool filtered = false;
  {
    // The inner block ends the thread scope before the push, so downstream elements do not run
    // inside it.
    std::optional<lumoconv2::UseThreads> scope;
    EnterThreads(self, &scope);
    filtered = s.stream->Flush(s.work.data());
  }
  // When Flush has no result, the held frame still goes out, with its input pixels.
  if (filtered) held = WithWork(self, held);
  if (!held) return GST_FLOW_ERROR;
  return gst_pad_push(GST_BASE_TRANSFORM_SRC_PAD(self), held);
}

GstFlowReturn GenerateOutput(GstBaseTransform* trans, GstBuffer** outbuf) {
  LumoconvDenoise* self = Self(trans);
  DenoiseState& s = *self->state;
  *outbuf = nullptr;
  // The base class queues the input here and calls again until no output comes back. Taking the
  // buffer and clearing the field passes ownership to this function and makes the second call end
  // the loop.
  GstBuffer* input = trans->queued_buf;
  trans->queued_buf = nullptr;
  if (!input) return GST_FLOW_OK;
  // The held frame belongs to the run before the gap, so it is finished and pushed before the new
  // input touches `work` or the pipeline.
  if (GST_BUFFER_FLAG_IS_SET(input, GST_BUFFER_FLAG_DISCONT) && s.held) {
    const GstFlowReturn ret = PushHeld(self);
    if (ret != GST_FLOW_OK) {
      gst_buffer_unref(input);
      return ret;
    }
  }
  const GstVideoInfo* info = &GST_VIDEO_FILTER(self)->in_info;
  GstVideoFrame frame;
  if (!gst_video_frame_map(&frame, info, input, GST_MAP_READ)) {
    gst_buffer_unref(input);
    GST_ELEMENT_ERROR(self, STREAM, FAILED, ("cannot map the input frame"), (nullptr));
    return GST_FLOW_ERROR;
  }
  // The pixels are copied out, so the input can be unmapped at once and later made writable for
  // the output.
  ToWork(s, &frame);
  gst_video_frame_unmap(&frame);
  bool ready = false;
  {
    std::optional<lumoconv2::UseThreads> scope;
    EnterThreads(self, &scope);
    ready = s.stream->Push(s.work.data(), GST_VIDEO_INFO_WIDTH(info), GST_VIDEO_INFO_HEIGHT(info));
  }
  GstBuffer* out = input;
  if (s.options.temporal) {
    // With frames A, B and C: A is only stored and nothing goes out; B's call finds A's filtered
    // pixels in `work`, writes them into A and stores B; C's call sends B. Each result thus lands
    // in the buffer that carries its own timestamps.
    out = s.held;  // the frame the filter has just finished
    s.held = input;
    if (!out) return GST_FLOW_OK;
  }
  // If the pipeline reports no result, the buffer leaves as it came in.
  if (ready) out = WithWork(self, out);
  if (!out) {
    GST_ELEMENT_ERROR(self, STREAM, FAILED, ("cannot map the output frame"), (nullptr));
    return GST_FLOW_ERROR;
  }
  *outbuf = out;
  return GST_FLOW_OK;
}

gboolean SinkEvent(GstBaseTransform* trans, GstEvent* event) {
  LumoconvDenoise* self = Self(trans);
  switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_EOS:
      // Must come before the parent handler, which forwards EOS; buffers pushed after EOS would be
      // refused downstream.
      PushHeld(self);
      break;
    case GST_EVENT_CAPS:  // the held frame leaves under the caps it came with
    case GST_EVENT_SEGMENT:  // a new segment (a seek without a flush) starts a new history
      // The push precedes the parent handler for two reasons: in_info still describes the held
      // frame, and downstream still has the caps and segment its timestamps belong to.
      PushHeld(self);
      break;
    case GST_EVENT_FLUSH_STOP:
      DropHeld(*self->state);
      break;
    default:
      break;
  }
  return GST_BASE_TRANSFORM_CLASS(lumoconv_denoise_parent_class)->sink_event(trans, event);
}

// Downstream sees every frame one frame later with the temporal filter.
gboolean Query(GstBaseTransform* trans, GstPadDirection direction, GstQuery* query) {
  if (!GST_BASE_TRANSFORM_CLASS(lumoconv_denoise_parent_class)->query(trans, direction, query)) return FALSE;
  LumoconvDenoise* self = Self(trans);
  // Only latency queries arriving from downstream are adjusted, after the parent has filled in the
  // upstream values.
  if (direction == GST_PAD_SRC && GST_QUERY_TYPE(query) == GST_QUERY_LATENCY && self->state->options.temporal) {
    const GstVideoInfo* info = &GST_VIDEO_FILTER(self)->in_info;
    // A rate of 0/1 means variable frame rate, where one frame has no fixed duration, so the
    // answer stays as the parent gave it.
    if (GST_VIDEO_INFO_FPS_N(info) > 0) {
      gboolean live;
      GstClockTime min, max;
      gst_query_parse_latency(query, &live, &min, &max);
      // One frame's duration in nanoseconds: 25/1 gives 40,000,000, so an upstream minimum of 10
      // ms becomes 50 ms. An unlimited maximum is left alone, as adding to it would turn it into a
      // bogus finite value.
      const GstClockTime frame =
          gst_util_uint64_scale_int(GST_SECOND, GST_VIDEO_INFO_FPS_D(info), GST_VIDEO_INFO_FPS_N(info));
      gst_query_set_latency(query, live, min + frame, GST_CLOCK_TIME_IS_VALID(max) ? max + frame : max);
    }
  }
  return TRUE;
}

gboolean Start(GstBaseTransform* trans) {
  DenoiseState& s = *Self(trans)->state;
  GST_OBJECT_LOCK(trans);
  // Built afresh at each start from the options set by then, so no history survives a stop.
  s.stream = std::make_unique<DenoisePipeline>(s.options);
  GST_OBJECT_UNLOCK(trans);
  return TRUE;
}

gboolean Stop(GstBaseTransform* trans) {
  DenoiseState& s = *Self(trans)->state;
  DropHeld(s);
  s.stream.reset();
  return TRUE;
}

// No per-caps setup is needed: the size is passed to the pipeline with each frame. Returning TRUE
// lets the video filter base class record the new in_info.
gboolean SetInfo(GstVideoFilter*, GstCaps*, GstVideoInfo*, GstCaps*, GstVideoInfo*) { return TRUE; }

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
  DenoiseState& s = *Self(object)->state;
  GST_OBJECT_LOCK(object);
  switch (id) {
    case PROP_TEMPORAL: s.options.temporal = g_value_get_boolean(value); break;
    case PROP_SPATIAL: s.options.spatial = g_value_get_boolean(value); break;
    case PROP_MOTION_SEARCH: s.options.motion = g_value_get_boolean(value); break;
    case PROP_STRENGTH: s.options.strength = static_cast<float>(g_value_get_double(value)); break;
    case PROP_N_THREADS: s.threads.SetCount(g_value_get_uint(value)); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); break;
  }
  GST_OBJECT_UNLOCK(object);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
  const DenoiseState& s = *Self(object)->state;
  GST_OBJECT_LOCK(object);
  switch (id) {
    case PROP_TEMPORAL: g_value_set_boolean(value, s.options.temporal); break;
    case PROP_SPATIAL: g_value_set_boolean(value, s.options.spatial); break;
    case PROP_MOTION_SEARCH: g_value_set_boolean(value, s.options.motion); break;
    case PROP_STRENGTH: g_value_set_double(value, s.options.strength); break;
    case PROP_N_THREADS: g_value_set_uint(value, s.threads.Count()); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); break;
  }
  GST_OBJECT_UNLOCK(object);
}

void Finalize(GObject* object) {
  DenoiseState* s = Self(object)->state;
  // The held reference must be released before its owner is deleted, and the state before the
  // parent's finalize, after which the instance may no longer be used.
  DropHeld(*s);
  delete s;
  G_OBJECT_CLASS(lumoconv_denoise_parent_class)->finalize(object);
}

}  // namespace

static void lumoconv_denoise_class_init(LumoconvDenoiseClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->set_property = SetProperty;
  object->get_property = GetProperty;
  object->finalize = Finalize;
  // The options are taken when Start builds the pipeline, so they are declared changeable up to
  // READY. n-threads is read for every frame and carries its own flag for PLAYING.
  const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY);
  g_object_class_install_property(object, PROP_TEMPORAL,
      g_param_spec_boolean("temporal", "Temporal", "Motion-compensated temporal filter (output one frame late)",
                           TRUE, flags));
  g_object_class_install_property(object, PROP_SPATIAL,
      g_param_spec_boolean("spatial", "Spatial", "3x3 spatial filter of flat areas, before the temporal one", TRUE,
                           flags));
  g_object_class_install_property(object, PROP_MOTION_SEARCH,
      g_param_spec_boolean("motion-search", "Motion search",
                           "Search motion for the temporal filter (off: blocks are blended in place)", TRUE, flags));
  g_object_class_install_property(object, PROP_STRENGTH,
      g_param_spec_double("strength", "Strength",
                          "Noise level to remove (standard deviation in 8-bit levels); 0: the fixed-threshold "
                          "filter, -1: estimated from the stream",
                          LC2_STRENGTH_AUTO, 100.0, 0.0, flags));
  lumoconv2::gst::FrameThreads::InstallProperty(object, PROP_N_THREADS);

  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(element, "LumoConv2 denoiser", "Filter/Effect/Video",
      "Motion-compensated temporal and 3x3 spatial denoising of 4:2:0 video; the temporal filter delays by one frame",
      "LumoConv2");
  lumoconv2::gst::AddVideoPads(element, "{ I420, YV12 }");

  GstBaseTransformClass* trans = GST_BASE_TRANSFORM_CLASS(klass);
  // Input and output caps are equal here; with TRUE the base class would switch to passthrough and
  // the frames would skip the filter.
  trans->passthrough_on_same_caps = FALSE;
  trans->generate_output = GenerateOutput;
  trans->sink_event = SinkEvent;
  trans->query = Query;
  trans->start = Start;
  trans->stop = Stop;
  GST_VIDEO_FILTER_CLASS(klass)->set_info = SetInfo;
}

static void lumoconv_denoise_init(LumoconvDenoise* self) {
  self->state = new DenoiseState();
  // The result is written back into the buffer the frame arrived in, or a writable copy of it, so
  // no separate output buffer is wanted.
  gst_base_transform_set_in_place(GST_BASE_TRANSFORM(self), TRUE);
}
