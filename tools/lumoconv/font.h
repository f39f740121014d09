// A small bitmap font for labels drawn into images: 5 x 7 pixel glyphs for
// A-Z, a-z, 0-9 and - _ . , : ( ) / + = % ' > < ? ! *, one pixel apart; g, p,
// q and y sit two rows lower, so a line is kLineHeight rows tall.
#ifndef LUMOCONV_FONT_H
#define LUMOCONV_FONT_H

#include <cstdint>
#include <string>

#include "image.h"

namespace lumoconv {

constexpr int kGlyphWidth = 5, kGlyphHeight = 7, kGlyphAdvance = 6, kDescent = 2;
constexpr int kLineHeight = kGlyphHeight + kDescent;

// The glyph's 35 cells, row by row, '#' lit and '.' clear; null for a
// character the font lacks (drawn as a hollow box). A space has no glyph and
// draws nothing.
const char* GlyphOf(char c);

// Width in pixels of `text` drawn at `scale` (each glyph pixel scale x scale).
int TextWidth(const std::string& text, int scale);
// The longest start of `text` no wider than `width` pixels, "..." ending it
// when something was cut.
std::string FitText(const std::string& text, int width, int scale);
// Draws `text` with its top-left corner at (x, y) in the colour b, g, r;
// pixels outside the image are skipped.
void DrawText(Image* image, int x, int y, const std::string& text, int scale, uint8_t b, uint8_t g, uint8_t r);

}  // namespace lumoconv

#endif
