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
  struct Plane {
    int w = 0, h = 0;          // picture pixels
    int pw = 0, ph = 0;        // rounded up to whole blocks
    int pad = 0, stride = 0;   // replicated border on every side
    std::size_t frameOffset = 0;
    std::size_t origin = 0;    // offset of pixel (0, 0) in a slot's buffer
    std::size_t bytes = 0;     // buffer bytes of the padded plane
  };
  struct Slot {
    std::vector<uint8_t> data;  // the three padded planes
    std::vector<uint8_t> gaps;  // frame bytes outside the planes (odd sizes)
    uint8_t* at(const Plane& p) { return data.data() + p.origin; }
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
  void ExtendBorders(Slot& slot);
  // The vector of block (bx, by) of cur into ref; `field` (may be null) holds
  // the vectors found so far for this picture pair.
  BlockMatch SearchBlock(Slot& cur, Slot& ref, int bx, int by, const TemporalParams& params, S_MV predicted,
                         const S_MV* field, bool motion);
  // Vectors of the fields and searches are in half luma pixels. The luma block
  // of `ref` at offset `at` moved by v: in place for even components, else
  // interpolated into `scratch` (rows of the luma stride).
  const uint8_t* LumaRef(Slot& ref, std::ptrdiff_t at, S_MV v, uint8_t* scratch);
  // The whole-pixel luma vector whose chroma displacement (half of it, in
  // chroma pixels, half pixels interpolated) is nearest to that of v.
  static S_MV ChromaVector(S_MV v);
  // The chroma block of `ref` for whole-pixel luma vector v at chroma offset
  // `at` of plane `plane`: in place for even components, else interpolated
  // into `scratch`.
  const uint8_t* ChromaRef(Slot& ref, int plane, std::ptrdiff_t at, S_MV v, uint8_t* scratch);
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
  Plane planes_[3];
  std::vector<std::pair<std::size_t, std::size_t>> gapRanges_;
  Slot slots_[3];
  int older_ = 0, previous_ = 1, current_ = 2;
  std::vector<S_MV> forward_, backward_, lastForward_;
  std::vector<int> sampleLuma_, sampleChroma_;
  // Chroma blocks at half-pixel positions (odd vectors), 8 rows of the chroma
  // stride each: one per chroma plane in the search, one per reference in the
  // blend.
  std::vector<uint8_t> halfPel_[2];
  // Luma blocks at half-pixel positions, 16 rows of the luma stride each: the
  // search's candidate or the newer reference, and the older reference.
  std::vector<uint8_t> halfLuma_[2];
  // Residual noise of matched blocks (the temporal level when estimating) and
  // the spatial estimate, luma and chroma.
  NoiseTracker residualNoise_[2], spatialNoise_[2];
  bool lastCut_ = false;
};

}  // namespace lumoconv2

#endif
