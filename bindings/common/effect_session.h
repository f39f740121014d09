// One look of the tool's effect registry applied to a stream of BGRA frames:
// the user's masks, or the tool's generated ones made for the frame size.
#ifndef LUMOCONV2_BINDINGS_EFFECT_SESSION_H
#define LUMOCONV2_BINDINGS_EFFECT_SESSION_H

#include <cstdint>
#include <string>
#include <vector>

#include "effect_registry.h"
#include "image.h"
#include "lumoconv2/dfs_filter.h"
#include "mask_textures.h"

namespace lumoconv2::bindings {

// Kernel variant names: "auto" (what this processor selects), plain, mmx, sse, sse2.
bool ParseVariant(const std::string& name, CpuFeatureFlags* flags, std::string* error);
// The variant names, "|"-separated, for help texts.
const char* VariantNames();

// Reads comma-separated PNG paths as masks (empty text: none). False with a
// message naming the file on failure.
bool LoadPngList(const std::string& commaSeparated, std::vector<lumoconv::Image>* images,
                 std::string* error);

class EffectSession {
 public:
  // Selects a look by its tool name with explicit masks (exactly the look's
  // count, one size, at least 64 x 64) or none for the generated defaults.
  bool Configure(const std::string& look, CpuFeatureFlags flags, std::vector<lumoconv::Image> masks,
                 std::string* error);
  // Applies the look to a packed BGRA frame in place; generated masks are
  // made again when the frame size changes. With keepAlpha the frame's alpha
  // bytes are put back afterwards (the kernels treat byte 3 as a fourth channel).
  bool Apply(uint8_t* bgra, int width, int height, bool keepAlpha, std::string* error);

  const lumoconv::Effect* effect() const { return effect_; }

 private:
  const lumoconv::Effect* effect_ = nullptr;
  CpuFeatureFlags flags_ = 0;
  std::vector<lumoconv::Image> userMasks_;
  lumoconv::EffectRunner runner_;
  bool started_ = false;
  int generatedWidth_ = 0, generatedHeight_ = 0;  // frame size the default masks were made for
  lumoconv::Image frame_, input_;                 // the frame as the runner takes it; its input with keepAlpha
};

}  // namespace lumoconv2::bindings

#endif
