// Test frames for the YUV conversions: planes and packed images with chosen
// (possibly negative) strides, exactly as large as their rows need, with canaries.
#ifndef LUMOCONV2_TESTS_CONVERT_YUV_FRAMES_H
#define LUMOCONV2_TESTS_CONVERT_YUV_FRAMES_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/guarded_buffer.h"
#include "support/random.h"

namespace lumoconv2::test {

// `rows` rows of `rowBytes` bytes, `stride` apart (negative: row 0 stored last).
class StridedImage {
 public:
  StridedImage(int rowBytes, int rows, int stride)
      : rowBytes_(rowBytes), rows_(rows), stride_(stride),
        buffer_(rows > 0 ? std::size_t(rows - 1) * std::size_t(std::abs(stride)) + rowBytes : 0) {}

  // The pointer a conversion takes: row 0.
  uint8_t* base() {
    return buffer_.data() + (stride_ < 0 ? std::ptrdiff_t(rows_ - 1) * -stride_ : 0);
  }
  uint8_t* row(int r) { return base() + std::ptrdiff_t(r) * stride_; }
  int stride() const { return stride_; }
  int rowBytes() const { return rowBytes_; }
  int rows() const { return rows_; }

  void Fill(Rng& rng) {
    for (int r = 0; r < rows_; ++r) FillPattern(rng, row(r), std::size_t(rowBytes_));
  }
  void FillValue(uint8_t value) {
    for (int r = 0; r < rows_; ++r)
      for (int x = 0; x < rowBytes_; ++x) row(r)[x] = value;
  }
  // Rows in order, gaps left out.
  std::vector<uint8_t> Rows() {
    std::vector<uint8_t> out;
    for (int r = 0; r < rows_; ++r) out.insert(out.end(), row(r), row(r) + rowBytes_);
    return out;
  }
  // Every byte of the allocation, gaps between rows included.
  std::vector<uint8_t> AllBytes() const {
    return std::vector<uint8_t>(buffer_.data(), buffer_.data() + buffer_.size());
  }
  ::testing::AssertionResult CanariesIntact() const { return buffer_.CanariesIntact(); }

 private:
  int rowBytes_, rows_, stride_;
  GuardedBuffer buffer_;
};

// A stride for rows of rowBytes: exact or padded, negated on a coin flip.
inline int RandomStride(Rng& rng, int rowBytes) {
  const int stride = rowBytes + (rng.Coin() ? 0 : rng.Uniform(1, 40));
  return rng.Coin() ? -stride : stride;
}

// YV12 planes for `count` processed pixels per row and `height` rows.
struct Yv12Planes {
  Yv12Planes(int count, int height, int yStride, int uvStride)
      : y(count, height, yStride), u(count / 2, (height + 1) / 2, uvStride),
        v(count / 2, (height + 1) / 2, uvStride) {}
  Yv12Planes(Rng& rng, int count, int height)
      : Yv12Planes(count, height, RandomStride(rng, count), RandomStride(rng, count / 2)) {}
  void Fill(Rng& rng) {
    y.Fill(rng);
    u.Fill(rng);
    v.Fill(rng);
  }
  StridedImage y, u, v;
};

inline int RoundUp16(int w) { return (w + 15) & ~15; }
inline int RoundUp2(int w) { return (w + 1) & ~1; }

}  // namespace lumoconv2::test

#endif
