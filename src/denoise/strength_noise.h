// Noise level estimates for the strength-controlled denoiser.
#ifndef LUMOCONV2_DENOISE_STRENGTH_NOISE_H
#define LUMOCONV2_DENOISE_STRENGTH_NOISE_H

#include <cstdint>
#include <vector>

namespace lumoconv2 {

// Standard deviation of white noise in one plane, from the high-pass
// 4c - (left + right + up + down), which cancels flat areas and linear
// gradients: the mean |high-pass| of sampled 8x8 blocks, taken at the tenth
// percentile over blocks so that texture and edges do not count. Blocks
// touching 0 or 255 are skipped (clipped noise). Returns -1 when no block
// qualifies. highPass sums one block (StrengthKernels::highPass).
using HighPassFn = int (*)(const uint8_t* block, int stride, bool* clipped);
float EstimatePlaneNoise(const uint8_t* plane, int w, int h, int stride, HighPassFn highPass);

// The residual of a matched block for the noise estimate: the sum over the
// 16-byte rows (16 of luma, or 8 of chroma pairs with step 2; 0 for any other
// shape) of |d - mean d|, d = a - ref (the reference block as matched,
// interpolated already), each of the `step` interleaved planes about its own
// mean, scaled up by sqrt(n / (n - 1)) for the n pixels of a plane so that
// noise alone measures what its SAD would. A match that is off by a shift of
// smooth content leaves a nearly constant difference, which the mean takes
// out: poor vectors on gradients do not count as noise.
int ResidualSpread(const uint8_t* a, const uint8_t* ref, int stride, int rows, int step);

// Standard deviation of the noise from the residuals of motion-compensated
// blocks of two frames with the same noise: the median mean |difference| per
// pixel (costs are SADs of blocks of `pixels` pixels). -1 for no blocks.
float NoiseFromResiduals(const std::vector<int>& costs, int pixels);

// A noise level followed over frames: the first measurement is taken as it
// is, later ones are blended in.
class NoiseTracker {
 public:
  void Reset() { value_ = -1.0f; }
  void Add(float measured);
  bool known() const { return value_ >= 0.0f; }
  float value() const { return value_ < 0.0f ? 0.0f : value_; }

 private:
  float value_ = -1.0f;
};

}  // namespace lumoconv2

#endif
