#include "contact_sheet.h"

#include <algorithm>

#include "font.h"

namespace lumoconv {

namespace {

constexpr int kGap = 8;
constexpr int kLabelBand = 2 * kLineHeight + 4;  // room for a label at twice the glyph size

}  // namespace

Image ContactSheet(const std::vector<SheetTile>& tiles, int columns) {
  const int cellW = kSheetTileWidth + kGap, cellH = kSheetTileHeight + kLabelBand + kGap;
  const int count = static_cast<int>(tiles.size());
  const int rows = std::max(1, (count + columns - 1) / columns);
  Image sheet(columns * cellW + kGap, rows * cellH + kGap);
  for (std::size_t i = 0; i < sheet.bgra.size(); i += 4) {
    sheet.bgra[i] = sheet.bgra[i + 1] = sheet.bgra[i + 2] = 40;
    sheet.bgra[i + 3] = 255;
  }
  for (int t = 0; t < count; ++t) {
    const Image& thumb = tiles[t].thumbnail;
    const int ox = kGap + (t % columns) * cellW, oy = kGap + (t / columns) * cellH;
    for (int y = 0; y < std::min(thumb.height, kSheetTileHeight); ++y) {
      for (int x = 0; x < std::min(thumb.width, kSheetTileWidth); ++x) {
        const uint8_t* s = thumb.Pixel(x, y);
        uint8_t* d = sheet.Pixel(ox + x, oy + y);
        const int bg = (((x / 8) + (y / 8)) & 1) ? 200 : 150;
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * s[3] + bg * (255 - s[3])) / 255);
      }
    }
    // Twice the glyph size when the label fits, else the plain size, cut if need be.
    const std::string& label = tiles[t].label;
    // Labels may run into the gap beside their tile.
    const int room = kSheetTileWidth + kGap - 2;
    const int scale = TextWidth(label, 2) <= room ? 2 : 1;
    const std::string text = FitText(label, room, scale);
    const int ty = oy + kSheetTileHeight + (kLabelBand - kLineHeight * scale) / 2 + 1;
    DrawText(&sheet, ox, ty, text, scale, 230, 230, 230);
  }
  return sheet;
}

}  // namespace lumoconv
