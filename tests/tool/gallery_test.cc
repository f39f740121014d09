// lumoconv gallery and the bitmap font of its contact sheets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "effect_registry.h"
#include "font.h"
#include "image.h"
#include "tool_fixtures.h"

namespace lumoconv {
namespace {

namespace fs = std::filesystem;

TEST(Font, GlyphsAreWellFormedDistinctAndCoverTheLabels) {
  std::set<std::string> seen;
  // The printable ASCII characters after the space, 33 to 126.
  for (int c = 33; c < 127; ++c) {
    const char* cells = GlyphOf(static_cast<char>(c));
    // A character without a glyph is allowed here; the label check below decides which ones must
    // exist.
    if (!cells) continue;
    const std::string s(cells);
    // A glyph is one string with a character per cell, '#' lit and '.' dark. The length must hold
    // because the text test below counts over exactly this many characters.
    ASSERT_EQ(s.size(), std::size_t(kGlyphWidth * kGlyphHeight)) << char(c);
    EXPECT_EQ(s.find_first_not_of("#."), std::string::npos) << char(c);
    EXPECT_TRUE(seen.insert(s).second) << "'" << char(c) << "' looks like another glyph";
  }
  // Every character of the looks' names and the labels the tool writes.
  std::string labels = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.,:()/+=%'><?!*";
  // Names come from the registry, so a new look whose name uses an undrawn character fails here.
  for (const Effect& e : AvailableEffects()) labels += e.name;
  for (char c : labels) EXPECT_NE(GlyphOf(c), nullptr) << "no glyph for '" << c << "'";
}

TEST(Font, TextLightsEachGlyphCellAsAScaledSquareInsideItsWidth) {
  const std::string text = "Mg-9 (x)";
  for (int scale : {1, 3}) {
    Image image(120, 40);
    DrawText(&image, 4, 5, text, scale, 10, 20, 30);
    // Lit cells expected at scale 1; characters without a glyph add none.
    int cells = 0;
    for (char c : text)
      if (const char* g = GlyphOf(c)) cells += static_cast<int>(std::count(g, g + kGlyphWidth * kGlyphHeight, '#'));
    int lit = 0, right = -1, bottom = -1;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        if (image.Pixel(x, y)[3] == 255) {
          ++lit;
          // Byte 2 holds the last of the three colour arguments, so DrawText takes them in the
          // pixel's own byte order.
          EXPECT_EQ(image.Pixel(x, y)[2], 30);
          EXPECT_GE(x, 4);
          EXPECT_GE(y, 5);
          right = std::max(right, x);
          bottom = std::max(bottom, y);
        }
    const int width = TextWidth(text, scale);
    // The exact count holds only when the text fits the image, since clipping would drop lit
    // pixels. Each cell becomes a scale x scale square, so at scale 3 it counts nine times.
    if (4 + width <= image.width) {
      EXPECT_EQ(lit, cells * scale * scale) << "scale " << scale;
    }
    // Strictly less: text starting at x = 4 may use columns 4 to 4 + width - 1.
    EXPECT_LT(right, 4 + width) << "scale " << scale;
    EXPECT_LT(bottom, 5 + kLineHeight * scale) << "scale " << scale;
  }
  // Clipped at the edges, without touching memory outside the image.
  Image small(7, 4);
  // Starts left of and above the image and runs past its right edge. Nothing is asserted; a stray
  // write would show up only as a crash or in a memory checker.
  DrawText(&small, -3, -2, "Wide text", 2, 1, 1, 1);
  // Twelve glyphs of room: nine characters and the ellipsis.
  EXPECT_EQ(FitText("curve-darken (plain)", TextWidth("curve-darken", 1), 1), "curve-dar...");
  // Text that already fits comes back unchanged, without an ellipsis.
  EXPECT_EQ(FitText("short", 200, 2), "short");
}

TEST(ToolGallery, EachLookMatchesTheEffectCommandAndTheSheetShowsThemAll) {
  if (!fs::exists(test::ToolPath())) GTEST_SKIP() << "tool not built";
  const fs::path dir = test::FreshDir("gallery");
  Image photo(90, 60);
  photo.hasAlpha = true;
  for (int y = 0; y < photo.height; ++y)
    for (int x = 0; x < photo.width; ++x) {
      uint8_t* p = photo.Pixel(x, y);
      // In a 90 x 60 picture these stay within 178, 236 and 111 to 200, so no ramp wraps around.
      p[0] = static_cast<uint8_t>(x * 2), p[1] = static_cast<uint8_t>(y * 4), p[2] = static_cast<uint8_t>(200 - x);
      // Ten transparent columns make the comparison below cover alpha as well as colour.
      p[3] = static_cast<uint8_t>(x < 10 ? 0 : 255);
    }
  std::string error;
  ASSERT_TRUE(WritePng((dir / "photo.png").string(), photo, &error)) << error;
  const fs::path out = dir / "out";
  // Paths are not quoted here, so the test directory must have no spaces in its name.
  ASSERT_EQ(test::RunTool("gallery " + (dir / "photo.png").string() + " " + out.string() + " >/dev/null",
                          dir / "err.txt").status,
            0);
  const std::vector<Effect> effects = AvailableEffects();
  // One picture for each look, plus the contact sheet.
  EXPECT_EQ(test::Listing(out).size(), effects.size() + 1);
  for (const Effect& e : effects) {
    char name[64];
    // The two-digit type number leads the name, so a look of type 7 gets a file starting with
    // "07_".
    std::snprintf(name, sizeof name, "%02d_%s.png", static_cast<int>(e.type), e.name);
    const fs::path single = dir / "single.png";
    ASSERT_EQ(test::RunTool(std::string("effect ") + e.name + " " + (dir / "photo.png").string() + " " +
                                single.string(),
                            dir / "err.txt").status,
              0);
    // Compares whole files, so the gallery must use the same default masks, alpha handling and PNG
    // encoding as the effect command.
    EXPECT_EQ(test::ReadFile(out / name), test::ReadFile(single)) << name;
  }
  Image sheet;
  ASSERT_TRUE(ReadPng((out / "contact_sheet.png").string(), &sheet, &error)) << error;
  // Rounds up to full rows of four, for one tile more than there are looks: 9 looks make 10 tiles
  // and (9 + 1 + 3) / 4 = 3 rows.
  const int rows = (static_cast<int>(effects.size()) + 1 + 3) / 4;
  // Four columns of 328 pixels plus 8 more, 1320 in all. The height is only bounded from below.
  EXPECT_EQ(sheet.width, 4 * 328 + 8);
  EXPECT_GT(sheet.height, rows * 180);
}

TEST(ToolGallery, AFailedRunLeavesNoFolderBehind) {
  if (!fs::exists(test::ToolPath())) GTEST_SKIP() << "tool not built";
  const fs::path dir = test::FreshDir("gallery-fail");
  // A valid PNG signature followed by junk, so the file looks like a PNG but cannot be decoded.
  test::WriteFile(dir / "broken.png", "\x89PNG\r\n\x1a\n but nothing more");
  const test::ToolRun run = test::RunTool("gallery " + (dir / "broken.png").string() + " " +
                                              (dir / "out").string(), dir / "err.txt");
  EXPECT_NE(run.status, 0);
  // The output folder must not remain after bad input, whether it is created late or removed
  // again.
  EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace
}  // namespace lumoconv
