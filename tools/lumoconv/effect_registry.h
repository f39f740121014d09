// Effects of `lumoconv effect`: a readable name for each filter type of the
// engine, with the masks it uses when the user gives none. Each effect lives
// in its own file and registers itself:
//
//   LUMOCONV_EFFECT(curve_multiply, "curve-multiply", DFS::FT_CurveMultiply,
//                   "tone curves times a paper-grain mask", PaperGrainMasks);
//
// The masks function returns exactly as many images as the type takes (none
// for the warps: pass nullptr). Every registered effect whose type the engine
// offers shows up in `lumoconv effect --list` and on the demo contact sheet.
#ifndef LUMOCONV_EFFECT_REGISTRY_H
#define LUMOCONV_EFFECT_REGISTRY_H

#include <string>
#include <vector>

#include "image.h"
#include "lumoconv2/types.h"

namespace lumoconv {

using DefaultMasksFn = std::vector<Image> (*)(int width, int height);

struct Effect {
  const char* name;
  DFS::FilterType type;
  const char* summary;
  DefaultMasksFn defaultMasks;  // null: the type takes no masks
};

std::vector<Effect>& Effects();
// Registered effects whose filter type is available, sorted by type then name.
std::vector<Effect> AvailableEffects();
const Effect* FindEffect(const std::string& name);
// Number of masks the engine requires for the type (0 for the warps).
int MaskCountOf(DFS::FilterType type);
bool IsTypeAvailable(DFS::FilterType type);

struct EffectRegistrar {
  explicit EffectRegistrar(const Effect& e) { Effects().push_back(e); }
};

#define LUMOCONV_EFFECT(id, name, type, summary, masksFn) \
  static ::lumoconv::EffectRegistrar lumoconv_effect_##id({name, type, summary, masksFn})

// Runs the engine on `image` in place with `masks` (all of one size, at least
// 64 x 64; the engine fits them to the image) and the given variant flags.
// On failure returns false with a message.
bool ApplyEffect(const Effect& effect, const std::vector<Image>& masks, CpuFeatureFlags flags, Image* image,
                 std::string* error);

// Masks at the size of the image, but at least 64 x 64 (the engine's minimum).
int MaskSide(int imageSide);

}  // namespace lumoconv

#endif
