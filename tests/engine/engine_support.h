// Shared pieces of the engine tests: white-box access to CDFSFilter and mask
// records owning their pixels.
#ifndef LUMOCONV2_TESTS_ENGINE_ENGINE_SUPPORT_H
#define LUMOCONV2_TESTS_ENGINE_ENGINE_SUPPORT_H

#include <cstdint>
#include <memory>
#include <vector>

#include "lumoconv2/dfs_filter.h"
#include "support/random.h"

class CDFSFilterInspector {
 public:
  static int MaskCount(const CDFSFilter& f) { return f.m_maskCount; }
  static unsigned char** SrcMask(const CDFSFilter& f) { return f.m_srcMask; }
  static unsigned char** CurMask(const CDFSFilter& f) { return f.m_curMask; }
  static FilterKernel Kernel(const CDFSFilter& f) { return f.m_pfnFilter; }
  static DFS::FilterType Type(const CDFSFilter& f) { return f.m_filterType; }
  static CpuFeatureFlags Flags(const CDFSFilter& f) { return f.m_cpuFlags; }
  static int CurWidth(const CDFSFilter& f) { return f.m_curWidth; }
  static int CurHeight(const CDFSFilter& f) { return f.m_curHeight; }
  // The three warp members: 0 fish-eye, 1 pinch, 2 drag.
  static const CBaseObject& Warp(const CDFSFilter& f, int k) {
    return k == 0 ? static_cast<const CBaseObject&>(f.m_fishEye)
                  : k == 1 ? static_cast<const CBaseObject&>(f.m_pinch) : f.m_drag;
  }
};

// Whether a warp holds its table or staging rows (protected members, reached
// through pointers to members formed in a derived class).
struct WarpBuffers : CBaseObject {
  static bool Held(const CBaseObject& w) {
    return w.*(&WarpBuffers::m_pMapping) != nullptr || w.*(&WarpBuffers::m_pFrameCopy) != nullptr;
  }
};

namespace lumoconv2::test {

// A set of RGB32 mask records with their own pixels.
struct MaskSet {
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<tagBITMAP> records;
  std::vector<tagBITMAP*> pointers;

  MaskSet(int count, int width, int height, Rng& rng) : pixels(count), records(count) {
    for (int i = 0; i < count; ++i) {
      pixels[i] = RandomBytes(rng, static_cast<std::size_t>(width) * height * 4);
      records[i] = tagBITMAP{0, width, height, width * 4, 1, 32, pixels[i].data()};
    }
    for (auto& r : records) pointers.push_back(&r);
  }
  const std::vector<tagBITMAP*>* get() const { return &pointers; }
};

}  // namespace lumoconv2::test

#endif
