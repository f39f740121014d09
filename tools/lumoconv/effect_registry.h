// Effects of `lumoconv effect`: a readable name for each filter type of the
// engine, with the masks it uses when the user gives none. Each effect lives
// in its own file and registers itself:
//
//   LUMOCONV_EFFECT(curve_multiply, "curve-multiply", DFS::FT_CurveMultiply,
//                   "tone curves times a paper-grain mask");
//
// Default masks come from DefaultMasks (mask_textures.h). Every registered
// effect whose type the engine offers shows up in `lumoconv effect --list`
// and on the demo contact sheet.
#ifndef LUMOCONV_EFFECT_REGISTRY_H
#define LUMOCONV_EFFECT_REGISTRY_H

#include <memory>
#include <string>
#include <vector>

#include "image.h"
#include "lumoconv2/types.h"

class CDFSFilter;

namespace lumoconv {

struct Effect {
  const char* name;
  DFS::FilterType type;
  const char* summary;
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

#define LUMOCONV_EFFECT(id, name, type, summary) \
  static ::lumoconv::EffectRegistrar lumoconv_effect_##id({name, type, summary})

// One effect of the engine, selected once and applied to any number of
// frames (masks are fitted again only when the frame size changes).
class EffectRunner {
 public:
  EffectRunner();
  ~EffectRunner();
  EffectRunner(const EffectRunner&) = delete;
  EffectRunner& operator=(const EffectRunner&) = delete;
  // Selects `effect` with `masks` (all of one size, at least 64 x 64; the
  // engine fits them to each frame) and the given variant flags.
  bool Start(const Effect& effect, const std::vector<Image>& masks, CpuFeatureFlags flags, std::string* error);
  // Runs the effect on `image` in place, all four bytes as the kernel leaves them.
  bool Apply(Image* image, std::string* error);

 private:
  std::unique_ptr<CDFSFilter> engine_;
};

// Start and Apply once. On failure returns false with a message.
bool ApplyEffect(const Effect& effect, const std::vector<Image>& masks, CpuFeatureFlags flags, Image* image,
                 std::string* error);

// Writes the alpha bytes of `from` (same size) back into `to`: the kernels
// treat byte 3 as one more channel, which is not what a picture's
// transparency means.
void RestoreAlpha(const Image& from, Image* to);

// The kernel variants by name (plain, mmx, sse, sse2) and back; false for an
// unknown name.
bool VariantByName(const std::string& name, CpuFeatureFlags* flags);
// The variant the flags select: "sse2", "sse", "mmx" or "plain".
const char* VariantNameOf(CpuFeatureFlags flags);

// Masks at the size of the image, but at least 64 x 64 (the engine's minimum).
int MaskSide(int imageSide);

}  // namespace lumoconv

#endif
