// The strength-controlled denoiser behind CVideoFilter::SetStrength: a
// motion-compensated temporal filter whose thresholds, blend weights and block
// gates follow the noise level, and a 3x3 spatial filter gated by it. The noise
// level is either given or estimated from the stream.
#ifndef LUMOCONV2_DENOISE_STRENGTH_FILTER_H
#define LUMOCONV2_DENOISE_STRENGTH_FILTER_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/aligned_alloc.h"
#include "denoise/strength_kernels.h"
#include "denoise/strength_noise.h"
#include "lumoconv2/types.h"

namespace lumoconv2 {

// Thresholds of the temporal pass for one noise level (luma and chroma).
struct TemporalParams {
  BlendWeights luma, chroma;
  int exitCost = 0;   // a candidate costing up to this matches within the noise: the search ends
  int zeroBias = 0;   // advantage of the zero vector over any other candidate
  int gateFull = 0;   // block costs up to this blend with full weight ...
  int gateNone = 0;   // ... falling to no blending here

};
TemporalParams MakeTemporalParams(float lumaSigma, float chromaSigma);
// The spatial gate of one plane for its noise level.
Ramp MakeSpaceGate(float sigma);
// Block gate 0..64 of a block cost.
int BlockGate(int cost, const TemporalParams& params);

// A zeroed block of memory on large pages where the system offers them: the
// search reads blocks many rows apart in three pictures, and small pages cost
// a translation miss on nearly every row.
class PageBuffer {
 public:
  // false when memory runs out (the buffer is then empty).
  bool Assign(std::size_t bytes);
  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }

 private:
  AlignedPtr<uint8_t> data_;
};

class StrengthFilter {
 public:
  // strength > 0: the noise level in 8-bit levels; negative: estimate it.
  explicit StrengthFilter(float strength);
  void SetStrength(float strength);

  // The temporal filter of a 4:2:0 frame (Y w*h, planes at w*h and w*h*5/4),
  // one frame behind: 1 when the filtered preceding frame was written into
  // `frame`, 0 when the frame was only stored (first of a history).
  // Without motion search every block is compared in place.
  int Temporal(uint8_t* frame, int w, int h, bool motionSearch = true);
  // Gated 3x3 smoothing of all three planes in place.
  void Spatial(uint8_t* frame, int w, int h);
  // Forgets the picture history (and, estimating, the temporal noise level).
  void Restart();

  // Noise levels (plane 0 luma, 1 chroma): given, or estimated so far.
  float TemporalNoise(int plane) const;
  float SpatialNoise(int plane) const;

 private:
  // Luma, and the two chroma planes interleaved (UVUV: pixel x of a row at
  // bytes 2x and 2x + 1), so one block of 16 bytes covers both.
  struct Plane {
    int w = 0, h = 0;          // picture pixels
    int pw = 0, ph = 0;        // rounded up to whole blocks
    int pad = 0;               // replicated border on every side, pixels
    int step = 1;              // bytes per pixel: 1 luma, 2 chroma pairs
    int stride = 0;            // bytes
    std::size_t frameOffset[2] = {0, 0};  // of the plane (each chroma plane) in a frame
    std::size_t origin = 0;    // offset of pixel (0, 0) in a slot's buffer
    std::size_t bytes = 0;     // buffer bytes of the padded plane
  };
  struct Slot {
    PageBuffer data;            // the three padded planes
    std::vector<uint8_t> gaps;  // frame bytes outside the planes (odd sizes)
    uint8_t* at(const Plane& p) { return data.data() + p.origin; }
    const uint8_t* at(const Plane& p) const { return data.data() + p.origin; }
  };
  struct BlockMatch {
    S_MV mv{0, 0};
    int lumaCost = 0, chromaCost = 0;
  };

  // Buffers for frames of w x h (kept while the size stays); false when the
  // size is refused or memory runs out.
  bool Prepare(int w, int h);
  bool Allocate(int w, int h);
  void Load(const uint8_t* frame, Slot& slot);
  // The rows of block row `by` (all planes), and the bytes outside the planes.
  void StoreRows(Slot& slot, int by, uint8_t* frame);
  void StoreGaps(Slot& slot, uint8_t* frame);
  // The replicated borders of a slot, given `frame` its pictures first.
  void ExtendBorders(Slot& slot, const uint8_t* frame);
  // Luma rows [y0, y1) and the chroma rows of their pairs: copied from
  // `frame` (unless null) and extended left and right.
  void ExtendRows(Slot& slot, const uint8_t* frame, int y0, int y1);
  // The vector of block (bx, by) of cur into ref, starting from `count`
  // predictors; `wide` allows looking beyond them where they are far off. The
  // search reads cur only at its own block.
  BlockMatch SearchBlock(const Slot& cur, const Slot& ref, int bx, int by, const TemporalParams& params,
                         const S_MV* predictors, int count, bool motion, bool wide) const;
  // Whether block (bx, by) searches wide this frame in `direction` (a bit of
  // farOff_).
  bool Wide(int bx, int by, int direction) const;
  // Vectors of the searches are in half luma pixels. The block of plane
  // `plane` of `ref` at offset `at` moved by the whole pixels of v (a chroma
  // vector for plane 1).
  const uint8_t* Moved(const Slot& ref, int plane, std::ptrdiff_t at, S_MV v) const;
  // The block of `plane` moved by v: in place for even components, else
  // interpolated into `scratch` (rows of the plane's stride).
  const uint8_t* Reference(const Slot& ref, int plane, std::ptrdiff_t at, S_MV v, uint8_t* scratch) const;
  // The whole-pixel luma vector whose chroma displacement (half of it, in
  // chroma pixels, half pixels interpolated) is nearest to that of v.
  static S_MV ChromaVector(S_MV v);
  // Interpolated reference blocks of one band of the blend: newer and older,
  // luma and chroma.
  struct BlendScratch {
    std::vector<uint8_t> luma[2], chroma[2];
  };
  // Scratch for `bands` bands; false when memory runs out.
  bool ReserveScratch(int bands);
  // The residual sample of the grid's rows [sy0, sy1) (see Filter).
  void SampleRows(const Slot& middle, const Slot& newer, const TemporalParams& params, bool motion, int sy0, int sy1,
                  BlendScratch& scratch);
  // What every band of one frame's pass shares (older is null for the first
  // pair of a history; cut: a scene cut between middle and newer, cutBehind:
  // between older and middle).
  struct PassState {
    Slot* older;
    Slot* middle;
    Slot* newer;
    const TemporalParams* params;
    bool motion, cut, cutBehind;
    uint8_t* out;
  };
  // Searches and blends block rows [by0, by1) of the middle picture and
  // writes them into `out`.
  void FilterRows(const PassState& pass, int by0, int by1, BlendScratch& scratch);
  // Filters the middle picture in place and writes it into `out`.
  void Filter(Slot* older, Slot& middle, Slot& newer, bool motion, uint8_t* out);
  bool estimating() const { return strength_ < 0.0f; }
  // The noise levels the filters work with (plane 0 luma, 1 chroma).
  float TemporalStrength(int plane) const;
  float SpatialStrength(int plane) const;

  float strength_;
  StrengthKernels kernels_;
  int width_ = 0, height_ = 0, frameSize_ = 0, count_ = 0;
  int bw_ = 0, bh_ = 0;
  Plane planes_[2];
  std::vector<std::pair<std::size_t, std::size_t>> gapRanges_;
  Slot slots_[3];
  int older_ = 0, previous_ = 1, current_ = 2;
  std::vector<S_MV> forward_, backward_, lastForward_;
  // Per block: which of its searches last frame ended too far off to blend
  // (bit 1 forward, bit 2 backward).
  std::vector<uint8_t> farOff_;
  // The residual sample: every sampleStep_-th block each way (sampleW_ of a
  // row), its forward vectors and luma costs (for scene cuts); and of every
  // spreadEvery_-th of them the residuals about the block means
  // (ResidualSpread, for the noise level), luma and chroma.
  int sampleStep_ = 1, sampleW_ = 0, sampleH_ = 0, spreadEvery_ = 1;
  std::vector<S_MV> sampled_;
  std::vector<int> sampleLuma_;
  std::vector<int> sampleLumaSpread_, sampleChromaSpread_;
  std::vector<BlendScratch> scratch_;
  // Residual noise of matched blocks (the temporal level when estimating) and
  // the spatial estimate, luma and chroma.
  NoiseTracker residualNoise_[2], spatialNoise_[2];
  bool lastCut_ = false;
};

}  // namespace lumoconv2

#endif
