// Effects of the sketch, hue-colourise and tone-ramp looks (types 3, 6, 10, 11).
#include "effect_registry.h"

namespace lumoconv {

LUMOCONV_EFFECT(color_sketch, "color-sketch", DFS::FT_ColorSketch,
                "the picture's colours hatched in pencil strokes (49 x 49 dodge blur)");
LUMOCONV_EFFECT(gray_sketch, "gray-sketch", DFS::FT_GraySketch,
                "grey pencil drawing on grainy paper (29 x 29 dodge blur)");
// The default mask wraps the hue, so -30 and 330 give the same colour.
LUMOCONV_EFFECT(hue_colorize, "hue-colorize", DFS::FT_HueColorize,
                "brightness kept, one hue for everything (sepia; --hue DEG), corners darkened");
// In the default mask, screen entry 15 gives 255 * (15.5 / 16)^1.5, about 243, in blue and red
// before the corner fade; green stays 0.
LUMOCONV_EFFECT(tone_ramp, "tone-ramp", DFS::FT_ToneRamp,
                "brown-to-cream tone print from blue and red through a fine halftone screen");

}  // namespace lumoconv
