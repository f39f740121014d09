/*
 * Runs the registered stages over one generated scene, saves their results as PNGs and gathers
 * thumbnails for a contact sheet. RunDemo prepares the directory, then hands the same DemoContext
 * to each stage in sorted order. AddResult appends the tiles that WriteContactSheet later lays
 * out, so the sheet has to come after the last stage. A failure only sets a flag in the context,
 * which lets the remaining stages run and decides the exit code at the end.
 */
#include "demo.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "command.h"
#include "scene.h"

namespace lumoconv {

std::vector<DemoStage>& DemoStages() {
  static std::vector<DemoStage> stages;
  return stages;
}

DemoContext::DemoContext(std::string outDir) : outDir_(std::move(outDir)), scene_(MakeScene(640, 360)) {}

bool DemoContext::AddResult(const std::string& name, const std::string& label, const Image& image) {
  const std::string path = outDir_ + "/" + name + ".png";
  std::string error;
  // The file is written first, and a failed write adds no tile, so the sheet shows only results
  // that were saved.
  if (!WritePng(path, image, &error)) {
    MarkFailed(error);
    return false;
  }
  std::printf("wrote %s  (%s, %dx%d)\n", path.c_str(), label.c_str(), image.width, image.height);
  Image thumbnail = Thumbnail(image, kSheetTileWidth, kSheetTileHeight);
  if (!image.hasAlpha) {  // written without alpha: show it opaque, as the PNG is
    for (size_t i = 3; i < thumbnail.bgra.size(); i += 4) thumbnail.bgra[i] = 255;
  }
  tiles_.push_back({label, std::move(thumbnail)});
  return true;
}

void DemoContext::Note(const std::string& line) { std::printf("  %s\n", line.c_str()); }

void DemoContext::MarkFailed(const std::string& why) {
  std::fprintf(stderr, "lumoconv demo: %s\n", why.c_str());
  failed_ = true;
}

// Each output pixel is the plain average, per channel, of the block of source pixels that maps
// onto it.
Image Thumbnail(const Image& image, int maxWidth, int maxHeight) {
  // An empty image would cause a division by zero below, so it yields a single pixel instead.
  if (image.width <= 0 || image.height <= 0) return Image(1, 1);
  // The 1.0 keeps small images from being enlarged, and the smaller ratio preserves the aspect.
  // For 100x720 in a 320x180 box the ratios are 3.2 and 0.25, giving 25x180.
  const double scale = std::min({1.0, static_cast<double>(maxWidth) / image.width,
                                 static_cast<double>(maxHeight) / image.height});
  const int tw = std::max(1, static_cast<int>(image.width * scale));
  const int th = std::max(1, static_cast<int>(image.height * scale));
  Image out(tw, th);
  for (int y = 0; y < th; ++y) {
    // Each block ends where the next begins, so no row is skipped or counted twice: 5 source rows
    // over 2 output rows give rows 0-1 and 2-4. The lower bound of y0 + 1 keeps the divisor n
    // above zero.
    const int y0 = y * image.height / th, y1 = std::max(y0 + 1, (y + 1) * image.height / th);
    for (int x = 0; x < tw; ++x) {
      const int x0 = x * image.width / tw, x1 = std::max(x0 + 1, (x + 1) * image.width / tw);
      unsigned sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 4; ++c) sum[c] += image.Pixel(sx, sy)[c];
      const unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
      for (int c = 0; c < 4; ++c) out.Pixel(x, y)[c] = static_cast<uint8_t>(sum[c] / n);
    }
  }
  return out;
}

std::string DemoContext::WriteContactSheet() {
  constexpr int kColumns = 4;
  std::string legend;
  // Positions count from 1 and must use the same column count as the sheet: tile index 5 is row 2,
  // column 2.
  for (std::size_t t = 0; t < tiles_.size(); ++t)
    legend += "row " + std::to_string(t / kColumns + 1) + ", column " + std::to_string(t % kColumns + 1) + ": " +
              tiles_[t].label + "\n";
  const std::string path = outDir_ + "/contact_sheet.png";
  std::string error;
  if (!WritePng(path, ContactSheet(tiles_, kColumns), &error)) {
    MarkFailed(error);
    return {};
  }
  std::ofstream(outDir_ + "/contact_sheet.txt") << legend;
  return path;
}

namespace {

// Creates each leading part of the path in turn, so a/b makes a and then a/b.
bool MakeDirectories(const std::string& path, std::string* error) {
  std::string partial;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      // The leading slash of an absolute path leaves partial empty and is skipped. Existing
      // directories are expected, hence EEXIST is no error.
      if (!partial.empty() && mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
        *error = partial + ": cannot create directory (" + std::strerror(errno) + ")";
        return false;
      }
    }
    if (i < path.size()) partial += path[i];
  }
  // EEXIST is also reported when a plain file has that name, so the finished path is checked to be
  // a directory.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = path + ": not a directory";
    return false;
  }
  return true;
}

int RunDemo(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::printf(
        "usage: lumoconv demo [OUTDIR]\n\n"
        "Generates its own test images, runs them through every operation of the library,\n"
        "writes each result as a PNG into OUTDIR (default ./lumoconv-demo) and finishes with\n"
        "contact_sheet.png, all results side by side (legend in contact_sheet.txt).\n");
    return 0;
  }
  if (argc > 2) return Fail("demo: too many arguments (see lumoconv demo --help)");
  const std::string outDir = argc == 2 ? argv[1] : "lumoconv-demo";
  std::string error;
  if (!MakeDirectories(outDir, &error)) return Fail(error);

  DemoContext demo(outDir);
  // Sorts a copy, since registration order across files is not fixed. The name breaks ties, which
  // keeps the tile order the same from run to run.
  auto stages = DemoStages();
  std::sort(stages.begin(), stages.end(), [](const DemoStage& a, const DemoStage& b) {
    return a.order != b.order ? a.order < b.order : std::strcmp(a.name, b.name) < 0;
  });
  for (const auto& stage : stages) {
    std::printf("[%s]\n", stage.name);
    stage.run(demo);
  }
  const std::string sheet = demo.WriteContactSheet();
  if (!sheet.empty()) std::printf("wrote %s  (contact sheet)\n", sheet.c_str());
  return demo.failed() ? 1 : 0;
}

void OriginalStage(DemoContext& demo) { demo.AddResult("00_scene", "generated scene (input)", demo.scene()); }

}  // namespace

LUMOCONV_COMMAND(demo, "demo", "run everything on generated images, write PNGs and a contact sheet", RunDemo);
// Order 0 puts the input scene ahead of the scaler stage at 10, so it becomes the first tile.
LUMOCONV_DEMO_STAGE(original, 0, "input scene", OriginalStage);

}  // namespace lumoconv
