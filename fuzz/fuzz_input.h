// Reads fuzzer bytes as a stream of bounded integers; past the end it yields 0.
#ifndef LUMOCONV2_FUZZ_FUZZ_INPUT_H
#define LUMOCONV2_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  uint32_t U32() {
    uint32_t v = 0;
    const std::size_t n = size_ - pos_ < 4 ? size_ - pos_ : 4;
    std::memcpy(&v, data_ + pos_, n);
    pos_ += n;
    return v;
  }
  // Uniform-ish in [lo, hi].
  int Range(int lo, int hi) {
    return lo + static_cast<int>(U32() % static_cast<uint32_t>(hi - lo + 1));
  }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // Fills dst with the remaining input, repeated; zeros when none is left.
  void Fill(uint8_t* dst, std::size_t n) {
    const std::size_t left = size_ - pos_;
    for (std::size_t i = 0; i < n; ++i) dst[i] = left ? data_[pos_ + i % left] : 0;
  }
  std::size_t remaining() const { return size_ - pos_; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

#endif
