/*
 * Keeps the table of registered effects and runs a chosen one through CDFSFilter. The lookups
 * combine that table with what the engine reports about each filter type. EffectRunner owns the
 * engine: Start builds and configures it, and Apply can then be called for frame after frame. The
 * variant helpers translate between names and CPU flag sets.
 */
#include "effect_registry.h"

#include <algorithm>

#include "lumoconv2/dfs_filter.h"
#include "lumoconv2/introspection.h"

namespace lumoconv {

std::vector<Effect>& Effects() {
  static std::vector<Effect> effects;
  return effects;
}

bool IsTypeAvailable(DFS::FilterType type) { return lumoconv2::FilterTypeAt(type).available; }

// A negative count from the engine is treated as no masks.
int MaskCountOf(DFS::FilterType type) { return std::max(0, lumoconv2::FilterTypeAt(type).maskCount); }

std::vector<Effect> AvailableEffects() {
  std::vector<Effect> list;
  for (const Effect& e : Effects())
    if (IsTypeAvailable(e.type)) list.push_back(e);
  std::sort(list.begin(), list.end(), [](const Effect& a, const Effect& b) {
    return a.type != b.type ? a.type < b.type : std::string(a.name) < b.name;
  });
  return list;
}

// Finds an effect even if its type is unavailable. The pointer refers into the registry vector, so
// a later registration may invalidate it.
const Effect* FindEffect(const std::string& name) {
  for (const Effect& e : Effects())
    if (name == e.name) return &e;
  return nullptr;
}

int MaskSide(int imageSide) { return std::max(64, imageSide); }

EffectRunner::EffectRunner() = default;
EffectRunner::~EffectRunner() = default;

bool EffectRunner::Start(const Effect& effect, const std::vector<Image>& masks, CpuFeatureFlags flags,
                         std::string* error) {
  std::vector<tagBITMAP> records;
  records.reserve(masks.size());
  for (const Image& m : masks) {
    // The engine is told a single mask size, so each mask is compared with the first.
    if (m.width != masks[0].width || m.height != masks[0].height) {
      *error = "all masks must have the same size";
      return false;
    }
    // The record only points at the mask's pixels, four bytes each with no row padding. The
    // const_cast is needed because the bitmap's data pointer is not const.
    records.push_back(tagBITMAP{0, m.width, m.height, m.width * 4, 1, 32, const_cast<uint8_t*>(m.bgra.data())});
  }
  std::vector<tagBITMAP*> pointers;
  // Addresses are taken once records is complete, because growing the vector could move its
  // elements.
  for (tagBITMAP& r : records) pointers.push_back(&r);
  // Without masks there is no size to pass on, so the 64x64 minimum is used.
  const int mw = masks.empty() ? 64 : masks[0].width, mh = masks.empty() ? 64 : masks[0].height;
  engine_ = std::make_unique<CDFSFilter>(flags);
  if (!engine_->Initial(effect.type, &pointers, mw, mh)) {  // copies the masks
    // Dropping the engine makes a later Apply fail instead of running a half-configured effect.
    engine_.reset();
    *error = masks.empty() ? "the engine refused the effect" : "the engine refused the masks";
    return false;
  }
  return true;
}

bool EffectRunner::Apply(Image* image, std::string* error) {
  // The null test also covers Apply without a successful Start, which gives the same message.
  if (!engine_ || !engine_->DoFilter(image->bgra.data(), image->width, image->height)) {
    *error = "the engine could not fit the masks to the image";
    return false;
  }
  return true;
}

bool ApplyEffect(const Effect& effect, const std::vector<Image>& masks, CpuFeatureFlags flags, Image* image,
                 std::string* error) {
  EffectRunner runner;
  return runner.Start(effect, masks, flags, error) && runner.Apply(image, error);
}

void RestoreAlpha(const Image& from, Image* to) {
  // Alpha is byte 3 of each pixel, and checking both lengths keeps the loop inside the smaller
  // buffer.
  for (std::size_t i = 3; i < to->bgra.size() && i < from.bgra.size(); i += 4) to->bgra[i] = from.bgra[i];
}

namespace {

struct Variant {
  const char* name;
  CpuFeatureFlags flags;
};
// Each set from mmx upward contains the one before it, so a higher variant also enables the lower
// instruction sets.
const Variant kVariants[] = {{"plain", 0},
                             {"mmx", CPU_MMX},
                             {"sse", CPU_MMX | CPU_MMXEXT | CPU_SSE},
                             {"sse2", CPU_MMX | CPU_MMXEXT | CPU_SSE | CPU_SSE2}};

}  // namespace

bool VariantByName(const std::string& name, CpuFeatureFlags* flags) {
  for (const Variant& v : kVariants)
    if (name == v.name) {
      *flags = v.flags;
      return true;
    }
  return false;
}

// Tests the highest set first because the sets are cumulative: the sse2 flags also contain CPU_MMX
// and would otherwise be named mmx.
const char* VariantNameOf(CpuFeatureFlags flags) {
  if (flags & CPU_SSE2) return "sse2";
  if (flags & CPU_SSE) return "sse";
  if (flags & CPU_MMX) return "mmx";
  return "plain";
}

}  // namespace lumoconv
