// The elements of the lumoconv2 plugin.
#ifndef LUMOCONV2_GST_ELEMENTS_H
#define LUMOCONV2_GST_ELEMENTS_H

#include <gst/gst.h>

G_BEGIN_DECLS

GType lumoconv_convert_get_type(void);
GType lumoconv_denoise_get_type(void);
GType lumoconv_effect_get_type(void);
GType lumoconv_overlay_get_type(void);

G_END_DECLS

#endif
