// Contact sheets: thumbnails side by side on a dark background, each with its
// label drawn below it in the tool's bitmap font.
#ifndef LUMOCONV_CONTACT_SHEET_H
#define LUMOCONV_CONTACT_SHEET_H

#include <string>
#include <vector>

#include "image.h"

namespace lumoconv {

struct SheetTile {
  std::string label;
  Image thumbnail;  // at most kSheetTileWidth x kSheetTileHeight
};

constexpr int kSheetTileWidth = 320, kSheetTileHeight = 180;

// Tiles in rows of `columns`; transparent areas show over a checkerboard.
// Labels too wide for a tile are cut with "...".
Image ContactSheet(const std::vector<SheetTile>& tiles, int columns);

}  // namespace lumoconv

#endif
