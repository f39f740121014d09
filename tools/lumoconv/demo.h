// The demo: runs generated inputs through every operation the library has and
// writes each result as a PNG plus one contact sheet. Each feature adds a stage
// with LUMOCONV_DEMO_STAGE in its own file.
#ifndef LUMOCONV_DEMO_H
#define LUMOCONV_DEMO_H

#include <string>
#include <vector>

#include "contact_sheet.h"
#include "image.h"

namespace lumoconv {

class DemoContext {
 public:
  explicit DemoContext(std::string outDir);
  const std::string& outDir() const { return outDir_; }
  // The shared input scene (640 x 360, opaque).
  const Image& scene() const { return scene_; }
  // Writes outDir/<name>.png, prints its path and adds it to the contact sheet
  // with `label`. Returns false (after reporting) if the file cannot be written.
  bool AddResult(const std::string& name, const std::string& label, const Image& image);
  // Prints a line of findings (PSNR, timings) to stdout and into the summary.
  void Note(const std::string& line);
  // Writes the contact sheet (labels drawn under the tiles, and listed in
  // contact_sheet.txt); returns its path, or empty on failure.
  std::string WriteContactSheet();
  bool failed() const { return failed_; }
  void MarkFailed(const std::string& why);

 private:
  std::string outDir_;
  Image scene_;
  std::vector<SheetTile> tiles_;
  bool failed_ = false;
};

struct DemoStage {
  int order;  // stages run in ascending order, then by name
  const char* name;
  void (*run)(DemoContext& demo);
};

std::vector<DemoStage>& DemoStages();

struct DemoStageRegistrar {
  explicit DemoStageRegistrar(const DemoStage& s) { DemoStages().push_back(s); }
};

#define LUMOCONV_DEMO_STAGE(id, order, name, fn) \
  static ::lumoconv::DemoStageRegistrar lumoconv_demo_stage_##id({order, name, fn})

// Box-filtered downscale by an integer-free ratio; the tool's own, used for
// thumbnails so the contact sheet does not depend on the code being shown.
Image Thumbnail(const Image& image, int maxWidth, int maxHeight);

}  // namespace lumoconv

#endif
