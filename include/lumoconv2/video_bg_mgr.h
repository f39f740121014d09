// CVideoBgMgr: lays one of a set of premultiplied-alpha overlays over RGB32
// frames in place, stepping through the set as a timed animation.
#ifndef LUMOCONV2_VIDEO_BG_MGR_H
#define LUMOCONV2_VIDEO_BG_MGR_H

#include <cstdint>
#include <vector>

#include "lumoconv2/export.h"
#include "lumoconv2/types.h"

class CNewScale;

class LUMOCONV2_API CVideoBgMgr {
 public:
  // Times the animation with the platform's monotonic clock in milliseconds,
  // wrapped to 32 bits.
  CVideoBgMgr();
  // Times it with tickSource instead (milliseconds, wrapping as a 32-bit
  // unsigned value); null selects the monotonic clock.
  explicit CVideoBgMgr(uint32_t (*tickSource)());
  ~CVideoBgMgr();
  CVideoBgMgr(const CVideoBgMgr&) = delete;
  CVideoBgMgr& operator=(const CVideoBgMgr&) = delete;

  // Copies the overlays (RGB32, premultiplied, each exactly width x height with
  // 32 bits per pixel, stored in the opposite row order to the frames) and
  // restarts the animation clock; each overlay is shown for `period` ms (<= 0:
  // always the first). A null or empty vector turns the compositor off. False
  // for a size below 16 x 16 (nothing changed) or an unusable overlay record
  // (compositor off).
  bool Initial(const std::vector<tagBITMAP*>* overlays, int period, int width, int height);
  // Composites the overlay of the current time slot over one RGB32 frame of
  // width x height pixels. False for a null frame or when the overlays cannot
  // be fitted to this size (frame untouched).
  bool DoFilter(void* frame, int width, int height);

 private:
  using BlendRowFn = void (*)(uint8_t* frame, const uint8_t* overlay, int width);

  bool _CreateNewCurMaskBuffer(int width, int height);
  void _Do(void* frame, int width, int height, unsigned char* overlay);
  void _ReleaseCurMaskBitmap();
  void _ReleaseSrcMaskBitmap();
  uint32_t Now() const;

  int m_maskCount = 0;
  unsigned char** m_srcMask = nullptr;
  unsigned char** m_curMask = nullptr;
  int m_srcWidth = 0;
  int m_srcHeight = 0;
  int m_curWidth = 0;
  int m_curHeight = 0;
  CNewScale* m_pScale = nullptr;
  uint32_t m_startTick = 0;
  int m_period = 0;
  uint32_t (*m_tickSource)() = nullptr;  // null: the monotonic clock
  BlendRowFn m_pfnBlendRow = nullptr;    // implementation chosen by Initial
};

#endif
