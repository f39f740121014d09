/*
 * Applies a named look to frames one at a time, and parses the variant names and PNG lists that
 * callers give as text. Configure must succeed before Apply: it checks and stores the look and its
 * masks and starts the runner, unless the masks are to be generated, in which case Apply starts it
 * at the first frame's size and again when the size changes. Each frame is copied into frame_,
 * filtered there and copied back at the end, so a failed Apply leaves the caller's pixels as they
 * were.
 */
#include "effect_session.h"

#include "mask_textures.h"

namespace lumoconv2::bindings {

const char* VariantNames() { return "auto|plain|mmx|sse|sse2"; }

bool ParseVariant(const std::string& name, CpuFeatureFlags* flags, std::string* error) {
  if (name == "auto") {
    *flags = DetectCpuFeatures();
    return true;
  }
  if (lumoconv::VariantByName(name, flags)) return true;
  *error = "unknown variant '" + name + "' (" + VariantNames() + ")";
  return false;
}

bool LoadPngList(const std::string& commaSeparated, std::vector<lumoconv::Image>* images,
                 std::string* error) {
  images->clear();
  std::size_t start = 0;
  while (start < commaSeparated.size()) {
    std::size_t end = commaSeparated.find(',', start);
    if (end == std::string::npos) end = commaSeparated.size();
    const std::string path = commaSeparated.substr(start, end - start);
    start = end + 1;
    // Empty entries are skipped, so "a.png,,b.png" gives two images and a trailing comma does no
    // harm.
    if (path.empty()) continue;
    lumoconv::Image image;
    if (!lumoconv::ReadPng(path, &image, error)) return false;
    images->push_back(std::move(image));
  }
  return true;
}

bool EffectSession::Configure(const std::string& look, CpuFeatureFlags flags,
                              std::vector<lumoconv::Image> masks, std::string* error) {
  started_ = false;
  // Cleared before the checks, so after a failed Configure the session has no look, and Apply
  // refuses frames instead of using the previous one.
  effect_ = nullptr;
  const lumoconv::Effect* effect = lumoconv::FindEffect(look);
  if (!effect || !lumoconv::IsTypeAvailable(effect->type)) {
    *error = "unknown look '" + look + "'";
    return false;
  }
  const int needed = lumoconv::MaskCountOf(effect->type);
  if (!masks.empty() && static_cast<int>(masks.size()) != needed) {
    *error = look + " takes " + std::to_string(needed) + " masks, got " + std::to_string(masks.size());
    return false;
  }
  for (const lumoconv::Image& m : masks) {
    if (m.width < 64 || m.height < 64) {
      *error = "masks must be at least 64x64, got " + std::to_string(m.width) + "x" + std::to_string(m.height);
      return false;
    }
  }
  effect_ = effect;
  flags_ = flags;
  userMasks_ = std::move(masks);
  // Frames are at least 4x4 when masks are generated, so a stored size of 0x0 matches none of them
  // and forces generation at the first frame.
  generatedWidth_ = generatedHeight_ = 0;
  if (needed > 0 && userMasks_.empty()) return true;  // generated at the first frame's size
  started_ = runner_.Start(*effect_, userMasks_, flags_, error);
  return started_;
}

bool EffectSession::Apply(uint8_t* bgra, int width, int height, bool keepAlpha, std::string* error) {
  if (!effect_) {
    *error = "no look selected";
    return false;
  }
  const bool generated = userMasks_.empty() && lumoconv::MaskCountOf(effect_->type) > 0;
  if (generated && (width != generatedWidth_ || height != generatedHeight_)) {
    if (width < 4 || height < 4) {
      *error = "frames below 4x4 are too small for masks";
      return false;
    }
    started_ = runner_.Start(*effect_, lumoconv::DefaultMasks(effect_->type, width, height), flags_, error);
    if (!started_) return false;
    generatedWidth_ = width;
    generatedHeight_ = height;
  }
  if (!started_) {
    *error = "the look is not set up";
    return false;
  }
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  frame_.width = width;
  frame_.height = height;
  frame_.bgra.assign(bgra, bgra + bytes);
  // Copied before the runner changes frame_, as RestoreAlpha needs the alpha bytes from before the
  // effect.
  if (keepAlpha) input_ = frame_;
  if (!runner_.Apply(&frame_, error)) {
    *error = "the masks cannot be fitted to " + std::to_string(width) + "x" + std::to_string(height);
    return false;
  }
  if (keepAlpha) lumoconv::RestoreAlpha(input_, &frame_);
  std::copy(frame_.bgra.begin(), frame_.bgra.end(), bgra);
  return true;
}

}  // namespace lumoconv2::bindings
