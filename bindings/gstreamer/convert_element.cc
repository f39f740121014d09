// lumoconvconvert: colour-accurate conversion between the formats of
// LC2ConvertFrame, honouring the matrix and range of both sides' colorimetry.
#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include "element_support.h"
#include "elements.h"
#include "lumoconv2/frame_convert.h"

namespace {

// Several GStreamer formats share one library format, such as BGRA and BGRx, so the table is
// searched by the GStreamer side alone.
struct FormatPair {
  GstVideoFormat gst;
  LC2PixelFormat lc2;
};

// The x bytes of the padded RGB formats are read and written as alpha.
// RGB16/RGB15 are host-endian words, the library's little-endian ones here only.
const FormatPair kFormats[] = {
    {GST_VIDEO_FORMAT_I420, LC2_FMT_I420},   {GST_VIDEO_FORMAT_YV12, LC2_FMT_YV12},
    {GST_VIDEO_FORMAT_NV12, LC2_FMT_NV12},   {GST_VIDEO_FORMAT_NV21, LC2_FMT_NV21},
    {GST_VIDEO_FORMAT_Y42B, LC2_FMT_I422},   {GST_VIDEO_FORMAT_Y444, LC2_FMT_I444},
    {GST_VIDEO_FORMAT_YUY2, LC2_FMT_YUY2},   {GST_VIDEO_FORMAT_UYVY, LC2_FMT_UYVY},
    {GST_VIDEO_FORMAT_GRAY8, LC2_FMT_GRAY8}, {GST_VIDEO_FORMAT_BGR, LC2_FMT_BGR24},
    {GST_VIDEO_FORMAT_RGB, LC2_FMT_RGB24},   {GST_VIDEO_FORMAT_BGRA, LC2_FMT_BGRA},
    {GST_VIDEO_FORMAT_BGRx, LC2_FMT_BGRA},   {GST_VIDEO_FORMAT_RGBA, LC2_FMT_RGBA},
    {GST_VIDEO_FORMAT_RGBx, LC2_FMT_RGBA},   {GST_VIDEO_FORMAT_ARGB, LC2_FMT_ARGB},
    {GST_VIDEO_FORMAT_xRGB, LC2_FMT_ARGB},   {GST_VIDEO_FORMAT_ABGR, LC2_FMT_ABGR},
    {GST_VIDEO_FORMAT_xBGR, LC2_FMT_ABGR},
#if G_BYTE_ORDER == G_LITTLE_ENDIAN
    {GST_VIDEO_FORMAT_RGB16, LC2_FMT_RGB565LE}, {GST_VIDEO_FORMAT_RGB15, LC2_FMT_RGB555LE},
#endif
};

#if G_BYTE_ORDER == G_LITTLE_ENDIAN
// Joined to kFormatList as a string literal, under the same condition as the table's last row, so
// the pads offer the 16-bit formats only where the table can map them.
#define LUMOCONV_CONVERT_WORD_FORMATS ", RGB16, RGB15"
#else
#define LUMOCONV_CONVERT_WORD_FORMATS ""
#endif
// Must name the same formats as kFormats: one listed only here would be offered on the pads and
// then refused by SetInfo.
constexpr const char* kFormatList =
    "{ I420, YV12, NV12, NV21, Y42B, Y444, YUY2, UYVY, GRAY8, BGR, RGB, BGRA, BGRx, RGBA, RGBx, ARGB, xRGB, ABGR, "
    "xBGR" LUMOCONV_CONVERT_WORD_FORMATS " }";

bool Lc2Format(GstVideoFormat format, LC2PixelFormat* out) {
  for (const FormatPair& f : kFormats)
    if (f.gst == format) {
      *out = f.lc2;
      return true;
    }
  return false;
}

// The colour of a YUV or grey frame from its colorimetry; false for a matrix
// the library does not have. RGB frames take none.
bool Lc2Colour(const GstVideoInfo* info, LC2Colour* colour) {
  const GstVideoColorimetry& c = info->colorimetry;
  // Any range other than 0..255, an unknown one included, is taken as limited.
  colour->range = c.range == GST_VIDEO_COLOR_RANGE_0_255 ? LC2_RANGE_FULL : LC2_RANGE_LIMITED;
  // RGB colorimetry carries no YUV matrix and would end in the default case below as unsupported,
  // so a valid matrix is filled in and the frame accepted.
  if (GST_VIDEO_INFO_IS_RGB(info)) {
    colour->matrix = LC2_MATRIX_BT601;
    return true;
  }
  switch (c.matrix) {
    case GST_VIDEO_COLOR_MATRIX_BT601:
    // A stream that does not state its matrix is treated as BT.601 instead of being refused.
    case GST_VIDEO_COLOR_MATRIX_UNKNOWN: colour->matrix = LC2_MATRIX_BT601; return true;
    case GST_VIDEO_COLOR_MATRIX_BT709: colour->matrix = LC2_MATRIX_BT709; return true;
    case GST_VIDEO_COLOR_MATRIX_BT2020: colour->matrix = LC2_MATRIX_BT2020; return true;
    default: return false;
  }
}

// What one side's caps settled: SetInfo fills it in at negotiation and TransformFrame reads it for
// each frame.
struct ConvertSide {
  LC2PixelFormat format;
  LC2Colour colour;
};

}  // namespace

// `parent` must stay the first member, because GObject and Self cast the same pointer between the
// types. GObject allocates the instance without running C++ constructors, so `threads` is a plain
// pointer, created in lumoconv_convert_init and deleted in Finalize.
struct LumoconvConvert {
  GstVideoFilter parent;
  ConvertSide in, out;
  lumoconv2::gst::FrameThreads* threads;
};
struct LumoconvConvertClass {
  GstVideoFilterClass parent_class;
};

// Declares the static class_init and init functions defined at the end, and defines
// lumoconv_convert_parent_class, which Finalize chains up to.
G_DEFINE_TYPE(LumoconvConvert, lumoconv_convert, GST_TYPE_VIDEO_FILTER)

namespace {

// GObject property ids start at 1, so PROP_0 only takes up the value 0.
enum { PROP_0, PROP_N_THREADS };

LumoconvConvert* Self(gpointer p) { return reinterpret_cast<LumoconvConvert*>(p); }

// Any format, colorimetry and chroma siting on the other side, the caps as
// they are first (so equal caps pass through).
GstCaps* TransformCaps(GstBaseTransform* trans, GstPadDirection direction, GstCaps* caps, GstCaps* filter) {
  GstCaps* open = gst_caps_new_empty();
  for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
    GstStructure* s = gst_structure_copy(gst_caps_get_structure(caps, i));
    // Just these three fields are opened. Width, height, frame rate and the rest stay fixed, so
    // the other side must agree on them.
    gst_structure_remove_fields(s, "format", "colorimetry", "chroma-site", nullptr);
    gst_caps_append_structure(open, s);
  }
  GstPadTemplate* other = gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(trans),
                                                             direction == GST_PAD_SINK ? "src" : "sink");
  // Intersecting with the other pad's template fills the missing format field with the formats
  // that pad supports.
  GstCaps* allowed = gst_caps_intersect(open, gst_pad_template_get_caps(other));
  gst_caps_unref(open);
  // gst_caps_merge takes ownership of both arguments, so the caller's caps are passed as a copy
  // and `allowed` is not released here.
  GstCaps* result = gst_caps_merge(gst_caps_copy(caps), allowed);
  if (filter) {
    // The FIRST mode keeps the order of `filter`, so the peer's preferences come before this
    // element's own.
    GstCaps* filtered = gst_caps_intersect_full(filter, result, GST_CAPS_INTERSECT_FIRST);
    gst_caps_unref(result);
    result = filtered;
  }
  return result;
}

gboolean SetInfo(GstVideoFilter* filter, GstCaps*, GstVideoInfo* inInfo, GstCaps*, GstVideoInfo* outInfo) {
  LumoconvConvert* self = Self(filter);
  // Both formats are looked up once here, at negotiation, and kept for the frames. Returning FALSE
  // makes the negotiation fail.
  if (!Lc2Format(GST_VIDEO_INFO_FORMAT(inInfo), &self->in.format) ||
      !Lc2Format(GST_VIDEO_INFO_FORMAT(outInfo), &self->out.format))
    return FALSE;
  if (!Lc2Colour(inInfo, &self->in.colour) || !Lc2Colour(outInfo, &self->out.colour)) {
    GST_WARNING_OBJECT(self, "colour matrix not supported (BT.601, BT.709 and BT.2020 are)");
    return FALSE;
  }
  // The element converts formats but does not scale, so both sides must have the same size.
  return GST_VIDEO_INFO_WIDTH(inInfo) == GST_VIDEO_INFO_WIDTH(outInfo) &&
         GST_VIDEO_INFO_HEIGHT(inInfo) == GST_VIDEO_INFO_HEIGHT(outInfo);
}

// Describes a mapped frame without copying it, so the result is valid only while the GstVideoFrame
// stays mapped. Planes the format does not have keep a null pointer and a stride of 0.
LC2Frame FrameOf(GstVideoFrame* frame, LC2PixelFormat format) {
  LC2Frame f{format, GST_VIDEO_FRAME_WIDTH(frame), GST_VIDEO_FRAME_HEIGHT(frame), {}, {}};
  for (guint p = 0; p < GST_VIDEO_FRAME_N_PLANES(frame) && p < 3; ++p) {
    f.data[p] = lumoconv2::gst::PlaneData(frame, static_cast<int>(p));
    f.stride[p] = GST_VIDEO_FRAME_PLANE_STRIDE(frame, p);
  }
  return f;
}

GstFlowReturn TransformFrame(GstVideoFilter* filter, GstVideoFrame* in, GstVideoFrame* out) {
  LumoconvConvert* self = Self(filter);
  const LC2Frame src = FrameOf(in, self->in.format), dst = FrameOf(out, self->out.format);
  // The lock pairs with the one in SetProperty, which may run on an application thread. It covers
  // only the reading of the count, so setting the property does not wait for a whole frame.
  GST_OBJECT_LOCK(self);
  const guint threads = self->threads->Count();
  GST_OBJECT_UNLOCK(self);
  // Declared at function level so that whatever Enter puts in it lasts through the conversion and
  // is released on return.
  std::optional<lumoconv2::UseThreads> scope;
  self->threads->Enter(threads, &scope);
  const int result = LC2ConvertFrame(&src, &self->in.colour, &dst, &self->out.colour);
  if (result != LC2_OK) {
    // Posts the error on the bus for the application, while the returned flow error stops the
    // stream.
    GST_ELEMENT_ERROR(self, STREAM, FAILED, ("%s", LC2ErrorString(result)), (nullptr));
    return GST_FLOW_ERROR;
  }
  return GST_FLOW_OK;
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
  GST_OBJECT_LOCK(object);
  if (id == PROP_N_THREADS) Self(object)->threads->SetCount(g_value_get_uint(value));
  else G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
  GST_OBJECT_UNLOCK(object);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
  GST_OBJECT_LOCK(object);
  if (id == PROP_N_THREADS) g_value_set_uint(value, Self(object)->threads->Count());
  else G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
  GST_OBJECT_UNLOCK(object);
}

void Finalize(GObject* object) {
  // The element's own data goes first and the parent's finalize is called last, as every GObject
  // finalizer must chain up.
  delete Self(object)->threads;
  G_OBJECT_CLASS(lumoconv_convert_parent_class)->finalize(object);
}

}  // namespace

static void lumoconv_convert_class_init(LumoconvConvertClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->set_property = SetProperty;
  object->get_property = GetProperty;
  object->finalize = Finalize;
  // Comes after the accessors are set, because GObject refuses to install a property on a class
  // that lacks the matching accessor.
  lumoconv2::gst::FrameThreads::InstallProperty(object, PROP_N_THREADS);

  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(element, "LumoConv2 colour converter", "Filter/Converter/Video",
      "Colour-accurate conversion between YUV and RGB formats, BT.601/709/2020 in limited or full range",
      "LumoConv2");
  lumoconv2::gst::AddVideoPads(element, kFormatList);
  GstBaseTransformClass* trans = GST_BASE_TRANSFORM_CLASS(klass);
  // With equal caps on both sides buffers pass through untouched and TransformFrame is not called.
  // TransformCaps lists the original caps first to favour this case.
  trans->passthrough_on_same_caps = TRUE;
  trans->transform_caps = TransformCaps;
  GstVideoFilterClass* filter = GST_VIDEO_FILTER_CLASS(klass);
  filter->set_info = SetInfo;
  filter->transform_frame = TransformFrame;
}

// Runs once for each element, before any property can be set, so SetProperty and TransformFrame
// can use `threads` without a null check.
static void lumoconv_convert_init(LumoconvConvert* self) { self->threads = new lumoconv2::gst::FrameThreads(); }
