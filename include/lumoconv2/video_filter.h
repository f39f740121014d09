// CVideoFilter: motion-compensated temporal denoiser and 3x3 spatial filter for
// planar 4:2:0 frames (one buffer: Y w*h, chroma at w*h, chroma at w*h*5/4).
#ifndef LUMOCONV2_VIDEO_FILTER_H
#define LUMOCONV2_VIDEO_FILTER_H

#include <cstdint>

#include "lumoconv2/export.h"
#include "lumoconv2/types.h"

// SetStrength value: estimate the noise level from the stream.
constexpr float LC2_STRENGTH_AUTO = -1.0f;

namespace lumoconv2 {
class StrengthFilter;
struct DenoiseBlockKernels;
}

class LUMOCONV2_API CVideoFilter {
 public:
  // mmx != 0 selects the vector kernel set (same results as the plain set);
  // complexity != 0 switches motion search off (all vectors zero).
  CVideoFilter(int mmx, int complexity);
  ~CVideoFilter();
  CVideoFilter(const CVideoFilter&) = delete;
  CVideoFilter& operator=(const CVideoFilter&) = delete;

  // Stores the frame and writes the filtered preceding frame into it: returns 1
  // then, 0 when no frame was output (first frame of a history, refusal).
  int DoTempalFilter(unsigned char* frame, int width, int height, E_ColorType colourType);
  // 3x3 smoothing of flat areas of all three planes, in place; returns 1
  // (0 only for a null frame or a non-positive size).
  int DoSpaceFilter(unsigned char* frame, int width, int height);
  // Forgets the history: the next DoTempalFilter only stores its frame.
  void StopFilter();
  // Takes effect at the next motion search.
  void ChangeComplexity(int complexity);
  // Noise level both filters remove, in 8-bit levels: 0 (the default) is the
  // fixed-threshold filter; sigma > 0 derives thresholds, blend weights, block
  // gates and the motion search from it; LC2_STRENGTH_AUTO estimates it from
  // the frames (per filter, adapting as it changes). Moving between 0 and
  // another value starts a new temporal history.
  void SetStrength(float sigma);

  // Sum of absolute differences of two 8x8 blocks.
  static int CalcBlockSad(const unsigned char* cur, const unsigned char* ref, int curStride,
                          int refStride);
  static int MMXCalcBlockSad8x8(const unsigned char* cur, const unsigned char* ref, int curStride,
                                int refStride);

  // Temporal block kernels: rewrite the current block in place from one
  // (2) or two (3) motion-compensated reference blocks; always return 0.
  static int TFOneBlock2(unsigned char* cur, const unsigned char* ref, int curStride, int refStride);
  static int TFOneBlock3(unsigned char* cur, const unsigned char* older, const unsigned char* newer,
                         int curStride, int refStride);
  static int TFOneChrBlock2(unsigned char* cur1, const unsigned char* ref1, unsigned char* cur2,
                            const unsigned char* ref2, int curStride, int refStride);
  static int TFOneChrBlock3(unsigned char* cur1, const unsigned char* older1, unsigned char* cur2,
                            const unsigned char* older2, const unsigned char* newer1,
                            const unsigned char* newer2, int curStride, int refStride);
  static int MMXTFOneBlock2(unsigned char* cur, const unsigned char* ref, int curStride,
                            int refStride);
  static int MMXTFOneBlock3(unsigned char* cur, const unsigned char* older,
                            const unsigned char* newer, int curStride, int refStride);
  static int MMXTFOneChrBlock2(unsigned char* cur1, const unsigned char* ref1, unsigned char* cur2,
                               const unsigned char* ref2, int curStride, int refStride);
  static int MMXTFOneChrBlock3(unsigned char* cur1, const unsigned char* older1,
                               unsigned char* cur2, const unsigned char* older2,
                               const unsigned char* newer1, const unsigned char* newer2,
                               int curStride, int refStride);

  // The spatial rule on six consecutive pixels of a row, left to right; the
  // pixel's row neighbours are `stride` bytes above and below.
  static void SpaceFilter(unsigned char* pixel, int stride);

  using SadKernel = int (*)(const unsigned char*, const unsigned char*, int, int);
  using Block2Kernel = int (*)(unsigned char*, const unsigned char*, int, int);
  using Block3Kernel = int (*)(unsigned char*, const unsigned char*, const unsigned char*, int, int);
  using Chr2Kernel = int (*)(unsigned char*, const unsigned char*, unsigned char*,
                             const unsigned char*, int, int);
  using Chr3Kernel = int (*)(unsigned char*, const unsigned char*, unsigned char*,
                             const unsigned char*, const unsigned char*, const unsigned char*, int,
                             int);
  // Fills block rows firstRow..endRow-1 of a motion field (cur, ref, width, blocks across and down).
  using SearchFieldKernel = void (*)(const unsigned char*, const unsigned char*, int, int, int, int, int, S_MV*,
                                     const S_MV*);

 protected:
  // Prepares buffers for the size (keeps everything when nothing changed);
  // 0 for a colour type other than CT_YV12 or when memory runs out.
  int InitFilter(int width, int height, E_ColorType colourType);
  // Plane pointers of one frame buffer of the prepared size.
  PictureInfo InitPicInfo(unsigned char* buffer) const;
  // Filters previous in place against older (may be null) and current.
  void TempalFilter(const PictureInfo* older, const PictureInfo& previous,
                    const PictureInfo& current);
  // Directional SAD descent for one block; writes the vector, returns its cost.
  int BlockMotionEst(const unsigned char* cur, const unsigned char* ref, int curStride,
                     int refStride, S_MV& out, int leftEdge, int topEdge, int rightEdge,
                     int bottomEdge) const;
  void FrameMotionEst(const PictureInfo& cur, const PictureInfo& ref, S_MV* field) const;
  // As FrameMotionEst, but blocks whose gate entry is (0, 0) get (0, 0) unsearched.
  void FrameMotionEst2(const PictureInfo& cur, const PictureInfo& ref, S_MV* field,
                       const S_MV* gate) const;

  SadKernel m_sad;
  Block2Kernel m_block2;
  Chr2Kernel m_chr2;
  Block3Kernel m_block3;
  Chr3Kernel m_chr3;
  SearchFieldKernel m_searchField;  // null: block by block with m_sad
  const lumoconv2::DenoiseBlockKernels* m_kernels;  // the set the kernels above come from
  S_MV* m_backward = nullptr;
  S_MV* m_forward = nullptr;
  unsigned char* m_buffers[3] = {nullptr, nullptr, nullptr};
  PictureInfo m_older{};
  PictureInfo m_previous{};
  PictureInfo m_current{};
  int32_t m_colourType = 0;
  int32_t m_frameCount = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_frameSize = 0;
  int32_t m_ready = 0;
  int32_t m_mmx = 0;
  int32_t m_complexity = 0;
  lumoconv2::StrengthFilter* m_strengthFilter = nullptr;  // set while the strength is not 0

 private:
  void _Release();
  // TempalFilter, and with out set the whole filtered picture copied to out;
  // with in set, the frame in is copied into current as the pass goes (in and
  // out may be one buffer: every part is read before it is written).
  void FilterInto(const PictureInfo* older, const PictureInfo& previous, const PictureInfo& current,
                  const unsigned char* in, unsigned char* out);
  // Block rows firstRow..endRow-1 of FrameMotionEst2 (motion search on).
  void SearchRows(const PictureInfo& cur, const PictureInfo& ref, S_MV* field, const S_MV* gate, int firstRow,
                  int endRow) const;
};

#endif
