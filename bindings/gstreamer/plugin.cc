// The lumoconv2 GStreamer plugin: registers its elements.
#include <gst/gst.h>

#include "elements.h"
#include "lumoconv2/version.h"

namespace {

// Registers the plugin's four elements so that pipelines can create them by name. The && chain
// stops at the first registration that fails and returns FALSE, which makes loading the plugin
// fail as a whole. GST_RANK_NONE keeps autopluggers from choosing these elements on their own.
gboolean PluginInit(GstPlugin* plugin) {
  return gst_element_register(plugin, "lumoconvconvert", GST_RANK_NONE, lumoconv_convert_get_type()) &&
         gst_element_register(plugin, "lumoconvdenoise", GST_RANK_NONE, lumoconv_denoise_get_type()) &&
         gst_element_register(plugin, "lumoconveffect", GST_RANK_NONE, lumoconv_effect_get_type()) &&
         gst_element_register(plugin, "lumoconvoverlay", GST_RANK_NONE, lumoconv_overlay_get_type());
}

}  // namespace

// GST_PLUGIN_DEFINE expands PACKAGE as the plugin's source module, so the macro has to exist
// before the next line.
#define PACKAGE "lumoconv2"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, lumoconv2,
                  "LumoConv2 colour conversion, effects, overlays and denoising", PluginInit, LUMOCONV2_VERSION_STRING, "unknown",
                  "LumoConv2", "LumoConv2")
