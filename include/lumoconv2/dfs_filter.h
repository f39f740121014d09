// CDFSFilter: applies one selected effect (DFS::FilterType) to RGB32 frames in
// place, fitting its mask images to each new frame size.
#ifndef LUMOCONV2_DFS_FILTER_H
#define LUMOCONV2_DFS_FILTER_H

#include <vector>

#include "lumoconv2/export.h"
#include "lumoconv2/types.h"
#include "lumoconv2/warp.h"

class CNewScale;

// The kernel variants this processor selects by default. On x86: CPU_MMX,
// CPU_MMXEXT | CPU_SSE and CPU_SSE2 from CPUID leaf 1 (EDX bits 23, 25, 26), 0
// where CPUID is missing or leaf 1 is not supported; every other processor
// reports all four (as every x86-64 one does). No build option changes it.
LUMOCONV2_API CpuFeatureFlags DetectCpuFeatures();

class LUMOCONV2_API CDFSFilter {
 public:
  CDFSFilter();                                // detects the processor's features
  explicit CDFSFilter(CpuFeatureFlags flags);  // uses these flags instead
  ~CDFSFilter();
  CDFSFilter(const CDFSFilter&) = delete;
  CDFSFilter& operator=(const CDFSFilter&) = delete;

  // Selects the effect and copies its masks (exactly the type's mask count of
  // RGB32 images of width x height, both at least 64). Selecting the current
  // type again returns true and keeps the loaded masks.
  bool Initial(DFS::FilterType type, const std::vector<tagBITMAP*>* masks, int width, int height);
  // Applies the effect to a packed RGB32 frame in place. False for a null
  // frame, when the masks cannot be fitted to the size, and when a warp type
  // cannot warp it (non-positive size, no memory for its tables); the frame is
  // then untouched. Selecting another type releases the old one's buffers.
  bool DoFilter(void* frame, int width, int height);

 private:
  friend class CDFSFilterInspector;  // white-box access for the test suite

  bool _CreateNewCurMaskBuffer(int width, int height);
  void _ReleaseCurMaskBitmap();
  void _ReleaseSrcMaskBitmap();

  FilterKernel m_pfnFilter;
  MaskPrepareProc m_pfnMaskPrepare;
  CpuFeatureFlags m_cpuFlags;
  int m_maskCount = 0;
  unsigned char** m_srcMask = nullptr;
  unsigned char** m_curMask = nullptr;
  DFS::FilterType m_filterType = DFS::FT_None;
  int m_srcWidth = 0, m_srcHeight = 0;
  int m_curWidth = 0, m_curHeight = 0;
  CNewScale* m_pScale = nullptr;
  CFishEyeObject m_fishEye;
  CPinchObject m_pinch;
  CDragObject m_drag;
  CBaseObject* m_pWarp = nullptr;  // warp of the selected type, or null
  bool m_complete = true;          // false after an Initial that failed midway
};

#endif
