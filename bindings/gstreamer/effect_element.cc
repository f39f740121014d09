// lumoconveffect: one of the tool's looks on BGRA/BGRx video, in place. Given
// masks are fitted to the frames by the engine; without them the tool's
// generated masks are made for the negotiated size.
#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include <string>
#include <vector>

#include "effect_session.h"
#include "elements.h"
#include "element_support.h"

namespace {

// Settings are written by property calls under the object lock; `session`, `usable` and `work`
// belong to the configure and frame path. `changed` links the two sides: a setter raises it, and
// the next Configure takes a copy of the settings and rebuilds the session from it.
struct EffectState {
  std::string look = "tint-screen";
  std::string variant = "auto";
  std::string masks;     // comma-separated PNG paths
  bool keepAlpha = false;
  // Starts true so that the first Configure sets up the session even when no property was touched.
  bool changed = true;   // a property changed since the session was configured
  bool usable = false;   // the last configuration worked
  lumoconv2::bindings::EffectSession session;
  std::vector<uint8_t> work;  // the frame with packed rows, when its rows are padded
  lumoconv2::gst::FrameThreads threads;
};

}  // namespace

struct LumoconvEffect {
  GstVideoFilter parent;
  EffectState* state;
};
struct LumoconvEffectClass {
  GstVideoFilterClass parent_class;
};

G_DEFINE_TYPE(LumoconvEffect, lumoconv_effect, GST_TYPE_VIDEO_FILTER)

#define LUMOCONV_TYPE_EFFECT_VARIANT (lumoconv_effect_variant_get_type())
static GType lumoconv_effect_variant_get_type(void) {
  static GType type = 0;
  // Static because the type system keeps a pointer to this table; the entry with null names ends
  // it.
  static const GEnumValue values[] = {
      {0, "What this processor selects", "auto"}, {1, "Plain kernels", "plain"}, {2, "MMX kernels", "mmx"},
      {3, "SSE kernels", "sse"},                  {4, "SSE2 kernels", "sse2"},   {0, nullptr, nullptr}};
  // The once guard lets several threads ask for the type at the same time while it is registered a
  // single time; it needs `type` to start at 0.
  if (g_once_init_enter(&type)) g_once_init_leave(&type, g_enum_register_static("LumoconvEffectVariant", values));
  return type;
}

namespace {

enum { PROP_0, PROP_LOOK, PROP_VARIANT, PROP_MASKS, PROP_KEEP_ALPHA, PROP_N_THREADS };

LumoconvEffect* Self(gpointer p) { return reinterpret_cast<LumoconvEffect*>(p); }

int VariantIndex(const std::string& nick) {
  // The reference makes sure the enum class is loaded for the lookup; it is given back before
  // returning.
  GEnumClass* values = static_cast<GEnumClass*>(g_type_class_ref(LUMOCONV_TYPE_EFFECT_VARIANT));
  const GEnumValue* v = g_enum_get_value_by_nick(values, nick.c_str());
  // A nick that is not in the table maps to 0, "auto". VariantNick mirrors this for unknown
  // numbers, so 3 becomes "sse" and \"sse\" becomes 3 again.
  const int index = v ? v->value : 0;
  g_type_class_unref(values);
  return index;
}
std::string VariantNick(int index) {
  GEnumClass* values = static_cast<GEnumClass*>(g_type_class_ref(LUMOCONV_TYPE_EFFECT_VARIANT));
  const GEnumValue* v = g_enum_get_value(values, index);
  // Copied into a std::string, so the result does not depend on the class reference released next.
  std::string nick = v ? v->value_nick : "auto";
  g_type_class_unref(values);
  return nick;
}

// Applies changed properties; false with an element error when they do not work.
bool Configure(LumoconvEffect* self) {
  EffectState& s = *self->state;
  GST_OBJECT_LOCK(self);
  const bool changed = s.changed;
  // The settings are copied under the lock and used without it, so loading PNG files does not
  // block property access.
  const std::string look = s.look, variant = s.variant, masks = s.masks;
  // Cleared before the work starts: a property set while the images load raises the flag again,
  // and the next frame picks it up. Clearing it afterwards would lose that change.
  s.changed = false;
  GST_OBJECT_UNLOCK(self);
  // The usual path for a frame. After a failed attempt it keeps returning false without loading
  // again or posting another error, until a property changes.
  if (!changed) return s.usable;
  s.usable = false;
  std::string error;
  CpuFeatureFlags flags = 0;
  std::vector<lumoconv::Image> images;
  // The steps run in order and stop at the first failure, whose message is left in `error`.
  // `usable` is already false by then, so a partly applied configuration is not used for frames.
  if (!lumoconv2::bindings::ParseVariant(variant, &flags, &error) ||
      !lumoconv2::bindings::LoadPngList(masks, &images, &error) ||
      !s.session.Configure(look, flags, std::move(images), &error)) {
    GST_ELEMENT_ERROR(self, LIBRARY, SETTINGS, ("%s", error.c_str()), (nullptr));
    return false;
  }
  s.usable = true;
  return true;
}

gboolean SetInfo(GstVideoFilter* filter, GstCaps*, GstVideoInfo*, GstCaps*, GstVideoInfo*) {
  // Settings that do not work make the caps negotiation fail, before any frame is processed.
  return Configure(Self(filter));
}

GstFlowReturn TransformFrameIp(GstVideoFilter* filter, GstVideoFrame* frame) {
  LumoconvEffect* self = Self(filter);
  EffectState& s = *self->state;
  // Checked for every frame because the properties may change while playing, without new caps.
  if (!Configure(self)) return GST_FLOW_ERROR;
  GST_OBJECT_LOCK(self);
  // In BGRx the fourth byte is padding, not alpha, so there is nothing to preserve.
  const bool keepAlpha = s.keepAlpha && GST_VIDEO_FRAME_FORMAT(frame) == GST_VIDEO_FORMAT_BGRA;
  const guint threads = s.threads.Count();
  GST_OBJECT_UNLOCK(self);
  // Declared at function level so that the thread scope stays open through Apply.
  std::optional<lumoconv2::UseThreads> scope;
  s.threads.Enter(threads, &scope);
  const int w = GST_VIDEO_FRAME_WIDTH(frame), h = GST_VIDEO_FRAME_HEIGHT(frame);
  const std::size_t row = static_cast<std::size_t>(w) * 4, stride = lumoconv2::gst::PlaneStride(frame, 0);
  uint8_t* pixels = lumoconv2::gst::PlaneData(frame, 0);
  uint8_t* packed = pixels;
  // The session takes rows without padding. At 640 pixels a row is 2560 bytes: with a stride of
  // 2560 the look works directly on the frame, with 2624 the rows are first gathered in `work`.
  if (stride != row) {
    s.work.resize(row * h);
    lumoconv2::gst::CopyRows(s.work.data(), row, pixels, stride, row, h);
    packed = s.work.data();
  }
  std::string error;
  if (!s.session.Apply(packed, w, h, keepAlpha, &error)) {
    GST_ELEMENT_ERROR(self, STREAM, FAILED, ("%s", error.c_str()), (nullptr));
    return GST_FLOW_ERROR;
  }
  // Needed only when the look ran on the packed copy. Just the visible bytes of each row are
  // written, so the padding in the frame stays as it was.
  if (packed != pixels) lumoconv2::gst::CopyRows(pixels, stride, packed, row, row, h);
  return GST_FLOW_OK;
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
  EffectState& s = *Self(object)->state;
  GST_OBJECT_LOCK(object);
  switch (id) {
    // A string property may be set to NULL, which a std::string cannot be built from, so it is
    // stored as empty text.
    case PROP_LOOK: s.look = g_value_get_string(value) ? g_value_get_string(value) : ""; break;
    // Kept as the nick because ParseVariant takes text; GetProperty turns it back into the enum
    // number.
    case PROP_VARIANT: s.variant = VariantNick(g_value_get_enum(value)); break;
    case PROP_MASKS: s.masks = g_value_get_string(value) ? g_value_get_string(value) : ""; break;
    case PROP_KEEP_ALPHA: s.keepAlpha = g_value_get_boolean(value); break;
    case PROP_N_THREADS: s.threads.SetCount(g_value_get_uint(value)); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); break;
  }
  // Only what the session is built from requires a new configuration. keep-alpha and n-threads are
  // read for every frame and take effect without one.
  if (id == PROP_LOOK || id == PROP_VARIANT || id == PROP_MASKS) s.changed = true;
  GST_OBJECT_UNLOCK(object);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
  const EffectState& s = *Self(object)->state;
  GST_OBJECT_LOCK(object);
  switch (id) {
    case PROP_LOOK: g_value_set_string(value, s.look.c_str()); break;
    case PROP_VARIANT: g_value_set_enum(value, VariantIndex(s.variant)); break;
    case PROP_MASKS: g_value_set_string(value, s.masks.c_str()); break;
    case PROP_KEEP_ALPHA: g_value_set_boolean(value, s.keepAlpha); break;
    case PROP_N_THREADS: g_value_set_uint(value, s.threads.Count()); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); break;
  }
  GST_OBJECT_UNLOCK(object);
}

void Finalize(GObject* object) {
  // The state was created with new in the instance init, so it is deleted here, before the
  // parent's finalize ends the use of the instance.
  delete Self(object)->state;
  G_OBJECT_CLASS(lumoconv_effect_parent_class)->finalize(object);
}

std::string LookList() {
  std::string list;
  // The separator goes before each name except the first, so two names read as "a, b" with nothing
  // trailing.
  for (const lumoconv::Effect& e : lumoconv::AvailableEffects()) list += (list.empty() ? "" : ", ") + std::string(e.name);
  return list;
}

}  // namespace

static void lumoconv_effect_class_init(LumoconvEffectClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->set_property = SetProperty;
  object->get_property = GetProperty;
  object->finalize = Finalize;
  // Changes are allowed in PLAYING because Configure runs again at the start of each frame.
  const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_PLAYING);
  // The blurb lists the looks; GObject keeps the string for the life of the class.
  static const std::string lookBlurb = "Look to apply: " + LookList();
  g_object_class_install_property(object, PROP_LOOK,
      g_param_spec_string("look", "Look", lookBlurb.c_str(), "tint-screen", flags));
  g_object_class_install_property(object, PROP_VARIANT,
      g_param_spec_enum("variant", "Variant", "Kernel variant (variants may differ in their bytes)",
                        LUMOCONV_TYPE_EFFECT_VARIANT, 0, flags));
  g_object_class_install_property(object, PROP_MASKS,
      g_param_spec_string("masks", "Masks",
                          "Comma-separated PNG mask images (the look's count, one size, at least 64x64); "
                          "unset: generated masks for the frame size",
                          "", flags));
  g_object_class_install_property(object, PROP_KEEP_ALPHA,
      g_param_spec_boolean("keep-alpha", "Keep alpha",
                           "BGRA: put the input's alpha back after the look (its kernels treat it as a channel)",
                           FALSE, flags));
  lumoconv2::gst::FrameThreads::InstallProperty(object, PROP_N_THREADS);

  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(element, "LumoConv2 effect", "Filter/Effect/Video",
                                        "Photo looks and warps on 32-bit video, in place", "LumoConv2");
  lumoconv2::gst::AddVideoPads(element, "{ BGRA, BGRx }");

  // The caps are the same on both sides, so with TRUE the base class would go into passthrough and
  // the look would not be applied.
  GST_BASE_TRANSFORM_CLASS(klass)->passthrough_on_same_caps = FALSE;
  GstVideoFilterClass* filter = GST_VIDEO_FILTER_CLASS(klass);
  filter->set_info = SetInfo;
  // With just the in-place callback set, the base class hands over a writable frame, already
  // mapped for reading and writing.
  filter->transform_frame_ip = TransformFrameIp;
}

static void lumoconv_effect_init(LumoconvEffect* self) { self->state = new EffectState(); }
