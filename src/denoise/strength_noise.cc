// Noise level estimates: spatial (high-pass of flat blocks) and temporal
// (residuals of matched blocks).
#include "denoise/strength_noise.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace lumoconv2 {

namespace {

// E|4c - l - r - u - d| = sqrt(20) * sqrt(2 / pi) * sigma for Gaussian noise;
// the tenth percentile of the 64-pixel block means lies about 8 % below the
// mean.
constexpr float kHighPassMeanPerSigma = 3.568f * 0.92f;
// E|a - b| = 2 / sqrt(pi) * sigma for two independent noisy samples.
constexpr float kResidualPerSigma = 1.128f;
constexpr float kTrackerBlend = 0.5f;
constexpr int64_t kMaxSampledBlocks = 1024;

}  // namespace

float EstimatePlaneNoise(const uint8_t* plane, int w, int h, int stride, HighPassFn highPass) {
  if (w < 10 || h < 10) return -1.0f;
  // Every block of small pictures; larger ones sample a grid of about a
  // thousand blocks at the most, plenty for the percentile.
  int step = 8;
  while (static_cast<int64_t>(w / step) * (h / step) > kMaxSampledBlocks) step *= 2;
  std::vector<int> means;
  for (int y0 = 1; y0 + 8 < h; y0 += step) {
    for (int x0 = 1; x0 + 8 < w; x0 += step) {
      bool clipped = false;
      const int sum = highPass(plane + static_cast<std::ptrdiff_t>(y0) * stride + x0, stride, &clipped);
      if (!clipped) means.push_back(sum);
    }
  }
  if (means.empty()) return -1.0f;
  const std::size_t k = means.size() / 10;
  std::nth_element(means.begin(), means.begin() + static_cast<std::ptrdiff_t>(k), means.end());
  return static_cast<float>(means[k]) / 64.0f / kHighPassMeanPerSigma;
}

namespace {

// The sum of |n d - sum d| over the block, n times the deviations, exact in
// integers. Byte x of a row belongs to plane x % kStep. Sums per byte column
// first, then per plane; whole rows of 16 and a constant n (a power of two)
// keep the loops simple for the compiler to vectorise.
template <int kRows, int kStep>
int64_t Deviations(const uint8_t* a, const uint8_t* ref, int stride) {
  constexpr int kWidth = 16, kN = kRows * kWidth / kStep;
  int columns[kWidth] = {};
  for (int r = 0; r < kRows; ++r) {
    const uint8_t* ar = a + static_cast<std::ptrdiff_t>(r) * stride;
    const uint8_t* rr = ref + static_cast<std::ptrdiff_t>(r) * stride;
    for (int x = 0; x < kWidth; ++x) columns[x] += ar[x] - rr[x];
  }
  int sums[kStep] = {};
  for (int x = 0; x < kWidth; ++x) sums[x % kStep] += columns[x];
  int targets[kWidth];
  for (int x = 0; x < kWidth; ++x) targets[x] = sums[x % kStep];
  // At most 16 rows of 2 * 256 * 255 per column: int holds them.
  int deviations[kWidth] = {};
  for (int r = 0; r < kRows; ++r) {
    const uint8_t* ar = a + static_cast<std::ptrdiff_t>(r) * stride;
    const uint8_t* rr = ref + static_cast<std::ptrdiff_t>(r) * stride;
    for (int x = 0; x < kWidth; ++x) deviations[x] += std::abs(kN * (ar[x] - rr[x]) - targets[x]);
  }
  int64_t deviation = 0;
  for (int x = 0; x < kWidth; ++x) deviation += deviations[x];
  return deviation;
}

}  // namespace

int ResidualSpread(const uint8_t* a, const uint8_t* ref, int stride, int rows, int step) {
  int64_t deviation = 0;
  if (rows == 16 && step == 1) deviation = Deviations<16, 1>(a, ref, stride);
  else if (rows == 8 && step == 2) deviation = Deviations<8, 2>(a, ref, stride);
  else return 0;
  const int n = rows * 16 / step;
  const double scale = std::sqrt(static_cast<double>(n) / (n - 1)) / n;
  return static_cast<int>(static_cast<double>(deviation) * scale + 0.5);
}

float NoiseFromResiduals(const std::vector<int>& costs, int pixels) {
  if (costs.empty() || pixels <= 0) return -1.0f;
  std::vector<int> sorted(costs);
  const std::size_t k = sorted.size() / 2;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k), sorted.end());
  return static_cast<float>(sorted[k]) / static_cast<float>(pixels) / kResidualPerSigma;
}

void NoiseTracker::Add(float measured) {
  if (measured < 0.0f) return;
  value_ = value_ < 0.0f ? measured : value_ + kTrackerBlend * (measured - value_);
}

}  // namespace lumoconv2
