// Reads fuzzer bytes as a stream of bounded integers; past the end it yields 0.
// Also the per-input set-up every target shares: which implementations run
// and whether frames are split over a thread pool.
#ifndef LUMOCONV2_FUZZ_FUZZ_INPUT_H
#define LUMOCONV2_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "common/cpu.h"
#include "lumoconv2/threads.h"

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
    return lo + static_cast<int>(U32() % (static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u));
  }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // A width and height in [lo, maxW] x [lo, maxH] holding at most maxPixels
  // (the height shrinks to fit), so large sizes stay cheap per input.
  void Size(int lo, int maxW, int maxH, long maxPixels, int* w, int* h) {
    *w = Range(lo, maxW);
    *h = Range(lo, maxH);
    if (*w > 0 && *h > 0 && static_cast<long>(*w) * *h > maxPixels) *h = static_cast<int>(maxPixels / *w);
    if (*h < 1 && lo >= 1) *h = 1;
  }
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

// Implementation masks the fuzzers choose from: every level, each narrower x86
// level at most (so the kernels a wider level replaces are still reached on
// the machines that have it), and the scalar models only.
inline constexpr uint32_t kFuzzMasks[] = {
    lumoconv2::kImplAll,
    lumoconv2::kImplAll & ~lumoconv2::kImplAvx512,
    lumoconv2::kImplSse2 | lumoconv2::kImplSsse3 | lumoconv2::kImplAvx2 | lumoconv2::kImplNeon,
    lumoconv2::kImplSse2 | lumoconv2::kImplSsse3 | lumoconv2::kImplNeon,
    lumoconv2::kImplSse2 | lumoconv2::kImplNeon,
    0,
};
inline constexpr std::size_t kFuzzMaskCount = sizeof(kFuzzMasks) / sizeof(kFuzzMasks[0]);

// For the life of one input: the implementations it allows (one of kFuzzMasks)
// and, now and then, a three-thread pool that splits frames into bands.
// Restores the defaults afterwards.
class FuzzSetup {
 public:
  explicit FuzzSetup(FuzzInput& in) {
    const uint8_t pick = in.Byte();
    lumoconv2::SetImplementationMask(kFuzzMasks[(pick & 0x7f) % kFuzzMaskCount]);
    if (pick & 0x80) threads_.emplace(Pool());
  }
  ~FuzzSetup() {
    threads_.reset();
    lumoconv2::SetImplementationMask(lumoconv2::kImplAll);
  }
  FuzzSetup(const FuzzSetup&) = delete;
  FuzzSetup& operator=(const FuzzSetup&) = delete;

 private:
  static lumoconv2::ThreadPool& Pool() {
    static lumoconv2::ThreadPool pool(3);
    return pool;
  }
  std::optional<lumoconv2::UseThreads> threads_;
};

#endif
