// lumoconv effect: one filter type of the effect engine applied to a PNG.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "demo.h"
#include "effect_registry.h"
#include "file_format.h"
#include "image.h"
#include "lumoconv2/dfs_filter.h"
#include "output_file.h"

namespace lumoconv {
namespace {

struct VariantName {
  const char* name;
  CpuFeatureFlags flags;
};
const VariantName kVariants[] = {{"plain", 0},
                                 {"mmx", CPU_MMX},
                                 {"sse", CPU_MMX | CPU_MMXEXT | CPU_SSE},
                                 {"sse2", CPU_MMX | CPU_MMXEXT | CPU_SSE | CPU_SSE2}};

std::string VariantOf(CpuFeatureFlags flags) {
  if (flags & CPU_SSE2) return "sse2";
  if (flags & CPU_SSE) return "sse";
  if (flags & CPU_MMX) return "mmx";
  return "plain";
}

std::string MaskWords(int n) {
  if (n == 0) return "no masks";
  return std::to_string(n) + (n == 1 ? " mask" : " masks");
}

void PrintList() {
  for (const Effect& e : AvailableEffects()) {
    const int n = MaskCountOf(e.type);
    std::printf("  %-22s type %2d, %-8s %s\n", e.name, static_cast<int>(e.type), MaskWords(n).c_str(), e.summary);
  }
}

int RunEffect(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::printf(
        "usage: lumoconv effect NAME IN.png OUT.png [--mask M.png]... [--variant plain|mmx|sse|sse2]\n"
        "       lumoconv effect --list\n\n"
        "Applies one effect of the filter engine to a PNG (- is standard input or output).\n"
        "Masks must all have one size of at least 64x64; the engine fits them to the image.\n"
        "Without --mask the effect's own generated masks are used. --variant picks the kernel\n"
        "variant (default: what this processor selects, %s); variants may differ in their bytes.\n\nEffects:\n",
        VariantOf(DetectCpuFeatures()).c_str());
    PrintList();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    PrintList();
    return 0;
  }
  std::vector<std::string> positional, maskPaths;
  CpuFeatureFlags flags = DetectCpuFeatures();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--mask" || arg == "--variant") {
      if (i + 1 >= argc) return Fail("effect: " + arg + " needs a value");
      const std::string value = argv[++i];
      if (arg == "--mask") {
        maskPaths.push_back(value);
        continue;
      }
      bool known = false;
      for (const VariantName& v : kVariants) {
        if (value == v.name) {
          flags = v.flags;
          known = true;
        }
      }
      if (!known) return Fail("effect: unknown variant '" + value + "' (plain, mmx, sse or sse2)");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Fail("effect: unknown option '" + arg + "'");
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 3)
    return Fail("effect: expected NAME IN.png OUT.png (see lumoconv effect --help)");
  const Effect* effect = FindEffect(positional[0]);
  if (!effect || !IsTypeAvailable(effect->type))
    return Fail("effect: unknown effect '" + positional[0] + "' (lumoconv effect --list)");
  const int needed = MaskCountOf(effect->type);
  if (!maskPaths.empty() && static_cast<int>(maskPaths.size()) != needed)
    return Fail("effect: " + std::string(effect->name) + " takes " + MaskWords(needed) + ", got " +
                std::to_string(maskPaths.size()));

  std::vector<std::string> inputs = maskPaths;
  inputs.insert(inputs.begin(), positional[1]);
  std::string problem = OutputFormatProblem("effect", positional[2], FileFormat::kPng);
  if (problem.empty()) problem = OutputConflict(positional[2], inputs);
  if (!problem.empty()) return Fail(problem);

  Image image;
  std::string error;
  if (!ReadPng(positional[1], &image, &error)) return Fail(error);
  std::vector<Image> masks;
  for (const std::string& path : maskPaths) {
    Image m;
    if (!ReadPng(path, &m, &error)) return Fail(error);
    if (m.width < 64 || m.height < 64) return Fail(path + ": mask below 64x64");
    if (!masks.empty() && (m.width != masks[0].width || m.height != masks[0].height))
      return Fail(path + ": mask size differs from the first mask's");
    masks.push_back(std::move(m));
  }
  if (masks.empty() && needed > 0) masks = effect->defaultMasks(image.width, image.height);
  if (needed > 0 && (image.width < 4 || image.height < 4))
    return Fail(positional[1] + ": image below 4x4, too small for masks");
  if (!ApplyEffect(*effect, masks, flags, &image, &error)) return Fail("effect: " + error);
  if (!WritePng(positional[2], image, &error)) return Fail(error);
  return 0;
}

// Every available effect on the demo scene with its generated masks, in the
// variant this processor selects; where the plain variant gives other bytes
// it is shown too.
void EffectsStage(DemoContext& demo) {
  const CpuFeatureFlags flags = DetectCpuFeatures();
  for (const Effect& e : AvailableEffects()) {
    const Image& scene = demo.scene();
    const std::vector<Image> masks =
        MaskCountOf(e.type) > 0 ? e.defaultMasks(scene.width, scene.height) : std::vector<Image>();
    Image out = scene, plain = scene;
    std::string error;
    if (!ApplyEffect(e, masks, flags, &out, &error) || !ApplyEffect(e, masks, 0, &plain, &error)) {
      demo.MarkFailed(std::string("effect ") + e.name + ": " + error);
      continue;
    }
    const std::string base = "20_effect_" + std::to_string(static_cast<int>(e.type)) + "_" + e.name;
    const bool warp = e.type >= DFS::FT_FishEye;  // no kernel variants
    demo.AddResult(base, warp ? std::string(e.name) : std::string(e.name) + " (" + VariantOf(flags) + ")", out);
    if (plain.bgra != out.bgra) demo.AddResult(base + "_plain", std::string(e.name) + " (plain)", plain);
  }
}

}  // namespace

LUMOCONV_COMMAND(effect, "effect", "apply an effect of the filter engine to a PNG", RunEffect);
LUMOCONV_DEMO_STAGE(effects, 20, "effects", EffectsStage);

}  // namespace lumoconv
