// Test helpers for the denoiser: access to the protected operations, an
// independent scalar model of the temporal filter, and synthetic sequences.
#ifndef LUMOCONV2_TESTS_DENOISE_DENOISE_MODEL_H
#define LUMOCONV2_TESTS_DENOISE_DENOISE_MODEL_H

#include <cstdint>
#include <vector>

#include "denoise/strength_filter.h"
#include "lumoconv2/video_filter.h"
#include "support/random.h"

namespace lumoconv2::test {

class TestFilter : public CVideoFilter {
 public:
  using CVideoFilter::CVideoFilter;
  using CVideoFilter::BlockMotionEst;
  using CVideoFilter::FrameMotionEst;
  using CVideoFilter::FrameMotionEst2;
  using CVideoFilter::InitFilter;
  using CVideoFilter::InitPicInfo;
  const S_MV* forward() const { return m_forward; }
  const S_MV* backward() const { return m_backward; }
  int frameCount() const { return m_frameCount; }
  // The strength mode's filter (null while the strength is 0).
  const StrengthFilter* strength() const { return m_strengthFilter; }
};

// Model pixel rules, straight from the tables.
int ModelBlend2(int c, int r);
int ModelBlend3(int c, int p, int n, bool luma);

// One 4:2:0 frame: Y w*h, then two chroma planes of (w/2)*(h/2).
struct ModelFrame {
  int w = 0, h = 0;
  std::vector<uint8_t> bytes;
  uint8_t* plane(int k) { return bytes.data() + offset(k); }
  const uint8_t* plane(int k) const { return bytes.data() + offset(k); }
  std::size_t offset(int k) const {
    const std::size_t l = static_cast<std::size_t>(w) * h;
    return k == 0 ? 0 : k == 1 ? l : l * 5 / 4;
  }
};

// The temporal filter as a straightforward model: search, blend, history.
class ModelDenoiser {
 public:
  explicit ModelDenoiser(bool motion) : motion_(motion) {}
  // Returns true and sets *out when a frame is output.
  bool Push(const std::vector<uint8_t>& frame, int w, int h, std::vector<uint8_t>* out);
  void Stop() { count_ = 0; }
  // Vectors seen so far with an odd negative component (fixture sanity).
  int oddNegativeVectors = 0;
  int nonZeroVectors = 0;

 private:
  std::vector<S_MV> Search(const ModelFrame& cur, const ModelFrame& ref,
                           const std::vector<S_MV>* gate);
  bool motion_;
  int count_ = 0, w_ = 0, h_ = 0;
  ModelFrame older_, middle_;
  std::vector<S_MV> lastForward_;
};

// Smooth moving texture plus noise: frame t of a w x h sequence whose content
// moves by (vx, vy) pixels per frame (in luma; chroma moves by half).
std::vector<uint8_t> MovingFrame(int w, int h, int t, int vx, int vy, int noise, Rng& rng);

}  // namespace lumoconv2::test

#endif
