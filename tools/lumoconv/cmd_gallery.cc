// lumoconv gallery: every look and warp of the effect engine applied to one
// photograph, each written as a PNG, plus a labelled contact sheet to choose
// a look from.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "command.h"
#include "contact_sheet.h"
#include "demo.h"
#include "effect_registry.h"
#include "image.h"
#include "lumoconv2/dfs_filter.h"
#include "mask_textures.h"
#include "output_file.h"

namespace lumoconv {
namespace {

namespace fs = std::filesystem;

// Files written so far, removed again (with the folder, if this run made it)
// unless the gallery completes.
class GalleryFiles {
 public:
  explicit GalleryFiles(std::string dir) : dir_(std::move(dir)) {}
  // Runs on every way out of RunGallery once the object exists, so the error returns there need no
  // cleanup of their own. Files go before the folder because fs::remove deletes a directory only
  // when it is empty; a folder holding anything else stays. The error_code overloads keep a failed
  // removal from throwing out of the destructor.
  ~GalleryFiles() {
    if (complete_) return;
    std::error_code ec;
    for (const std::string& f : written_) fs::remove(f, ec);
    if (madeDir_) fs::remove(dir_, ec);
  }
  // A folder that already exists is accepted with madeDir_ left false, so the destructor never
  // tries to remove a folder the user had before.
  bool MakeDir(std::string* error) {
    std::error_code ec;
    if (fs::is_directory(dir_, ec)) return true;
    if (fs::exists(dir_, ec)) {
      *error = dir_ + ": exists and is not a folder";
      return false;
    }
    if (!fs::create_directories(dir_, ec)) {
      *error = dir_ + ": cannot create the folder (" + ec.message() + ")";
      return false;
    }
    madeDir_ = true;
    return true;
  }
  std::string PathOf(const std::string& name) const { return (fs::path(dir_) / name).string(); }
  bool Write(const std::string& name, const Image& image, std::string* error) {
    const std::string path = PathOf(name);
    if (!WritePng(path, image, error)) return false;
    // Recorded only after WritePng succeeds, since this list is what the destructor deletes.
    written_.push_back(path);
    std::printf("wrote %s\n", path.c_str());
    return true;
  }
  void Complete() { complete_ = true; }

 private:
  std::string dir_;
  std::vector<std::string> written_;
  bool madeDir_ = false, complete_ = false;
};

// The type number is padded to two digits, so type 7 named "x" gives "07_x.png" and a sorted
// listing follows the type order up to 99. RunGallery calls this for the conflict check and again
// for the write, which keeps both on the same path.
std::string FileNameOf(const Effect& e) {
  char number[8];
  std::snprintf(number, sizeof number, "%02d_", static_cast<int>(e.type));
  return number + std::string(e.name) + ".png";
}

// A thumbnail shown as the PNG is written: opaque unless it has alpha.
Image SheetThumbnail(const Image& image) {
  Image thumbnail = Thumbnail(image, kSheetTileWidth, kSheetTileHeight);
  if (!image.hasAlpha)
    for (std::size_t i = 3; i < thumbnail.bgra.size(); i += 4) thumbnail.bgra[i] = 255;
  return thumbnail;
}

int RunGallery(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::printf(
        "usage: lumoconv gallery PHOTO.png OUTDIR [--hue DEG]\n\n"
        "Applies every look and warp of the filter engine to PHOTO (\"-\" reads standard\n"
        "input) with the looks' generated masks, in the variant this processor selects,\n"
        "and writes OUTDIR/NN_NAME.png for each (NN the filter type) plus\n"
        "OUTDIR/contact_sheet.png: the photo and every result side by side, each tile\n"
        "labelled with the look's name, so you can pick one for `lumoconv effect`.\n"
        "OUTDIR is created if missing. An RGBA photo keeps its transparency. --hue sets\n"
        "hue-colorize's colour as in `lumoconv effect`. If anything fails, the files\n"
        "written so far are removed again.\n");
    return 0;
  }
  std::vector<std::string> positional;
  MaskOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--hue") {
      if (i + 1 >= argc) return Fail("gallery: --hue needs a value");
      // Taking the value here, by advancing i, lets a negative hue such as -30 through; the option
      // test below would otherwise reject its leading dash.
      const std::string value = argv[++i];
      char* end = nullptr;
      errno = 0;
      const double v = std::strtod(value.c_str(), &end);
      // An empty value needs its own test because strtod then leaves end on the terminator, just
      // as after a full parse. *end catches trailing text as in "90deg", and isfinite catches
      // "nan", which would pass both range comparisons.
      if (value.empty() || *end || errno == ERANGE || !std::isfinite(v) || v < -360.0 || v > 360.0)
        return Fail("gallery: bad hue '" + value + "' (degrees, -360..360)");
      options.hueDegrees = v;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Fail("gallery: unknown option '" + arg + "'");
    } else {
      // A lone "-" also lands here, because the option test wants more than one character.
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) return Fail("gallery: expected PHOTO.png OUTDIR (see lumoconv gallery --help)");
  const std::string& photoPath = positional[0];
  GalleryFiles files(positional[1]);
  const std::vector<Effect> effects = AvailableEffects();
  // Every output path is compared with the photo before anything is read or written, so a clash
  // late in the list cannot surface after earlier files are out.
  for (const Effect& e : effects) {
    const std::string conflict = OutputConflict(files.PathOf(FileNameOf(e)), {photoPath});
    if (!conflict.empty()) return Fail(conflict);
  }
  const std::string conflict = OutputConflict(files.PathOf("contact_sheet.png"), {photoPath});
  if (!conflict.empty()) return Fail(conflict);

  Image photo;
  std::string error;
  if (!ReadPng(photoPath, &photo, &error)) return Fail(error);
  // Checked before MakeDir, so an unusable photo leaves no new folder behind.
  if (photo.width < 4 || photo.height < 4) return Fail(photoPath + ": image below 4x4, too small for masks");
  if (!files.MakeDir(&error)) return Fail(error);

  const CpuFeatureFlags flags = DetectCpuFeatures();
  std::vector<SheetTile> tiles{{photoPath == "-" ? "original" : fs::path(photoPath).filename().string(),
                                SheetThumbnail(photo)}};
  for (const Effect& e : effects) {
    // Each effect starts from a fresh copy of the photo and its own runner, so results do not
    // build on one another.
    Image out = photo;
    EffectRunner runner;
    if (!runner.Start(e, DefaultMasks(e.type, photo.width, photo.height, options), flags, &error) ||
        !runner.Apply(&out, &error))
      return Fail(std::string("gallery: ") + e.name + ": " + error);
    if (photo.hasAlpha) RestoreAlpha(photo, &out);
    if (!files.Write(FileNameOf(e), out, &error)) return Fail(error);
    tiles.push_back({e.name, SheetThumbnail(out)});
  }
  if (!files.Write("contact_sheet.png", ContactSheet(tiles, 4), &error)) return Fail(error);
  // Reached only after the contact sheet is written; any earlier return leaves complete_ false and
  // the destructor clears the run's files.
  files.Complete();
  return 0;
}

}  // namespace

LUMOCONV_COMMAND(gallery, "gallery", "every look and warp on your photo, with a labelled contact sheet", RunGallery);

}  // namespace lumoconv
