/*
 * Copies plane rows and hides the YUV layouts behind row-at-a-time access. YuvReader and YuvWriter
 * hand out pointers straight into the frame where the layout allows it, and into their own row
 * buffers otherwise. For each row a caller of YuvWriter fills what Luma and Chroma return, then
 * calls Commit, which moves buffered samples into the frame.
 */
#include "convert/frame_convert_planes.h"

#include <cstring>

#include "common/cpu.h"

#if LUMOCONV2_ARCH_X86 && defined(_MSC_VER)
#include <intrin.h>
#endif

namespace lumoconv2::frame {
namespace {

#if LUMOCONV2_ARCH_X86
// Fast string moves (ERMS): the byte string move then writes whole cache
// lines without reading them first. The C library's copy leaves it for a
// vector loop above some size on some processors, and frame planes lie above
// it, so blocks of at least kStringMoveBytes take it here.
constexpr std::size_t kStringMoveBytes = std::size_t{1} << 16;
// Leaf 7 may be read only if leaf 0 reports it as supported; bit 9 of its EBX is the ERMS flag.
// The static keeps the answer, so CPUID runs once.
bool HasFastStringMoves() {
  static const bool fast = HasCpuId() && CpuId(0).eax >= 7 && (CpuId(7).ebx >> 9 & 1) != 0;
  return fast;
}
#endif

void CopyBlock(uint8_t* dst, const uint8_t* src, std::size_t bytes) {
#if LUMOCONV2_ARCH_X86
  if (bytes >= kStringMoveBytes && HasFastStringMoves()) {
#if defined(_MSC_VER)
    __movsb(dst, src, bytes);
#else
    // The instruction advances both pointers and counts down the length, hence the read-write
    // operands; the memory clobber tells the compiler that the buffers change.
    asm volatile("rep movsb" : "+D"(dst), "+S"(src), "+c"(bytes) : : "memory");
#endif
    return;
  }
#endif
  std::memcpy(dst, src, bytes);
}

}  // namespace

void CopyPlaneRows(uint8_t* dst, std::ptrdiff_t dstStride, const uint8_t* src, std::ptrdiff_t srcStride,
                   std::size_t rowBytes, int64_t first, int64_t end) {
  // Must come first: a negative row count would turn into a huge size_t below.
  if (first >= end) return;
  // Without padding the rows form one block: 1080 rows of 1920 bytes become a single 2073600-byte
  // copy, whereas single rows would stay under kStringMoveBytes. A negative stride never matches,
  // so it goes row by row.
  const bool tight = static_cast<std::size_t>(dstStride) == rowBytes && static_cast<std::size_t>(srcStride) == rowBytes;
  if (tight || end - first == 1) {
    CopyBlock(frame::Row(dst, dstStride, first), frame::Row(src, srcStride, first),
              rowBytes * static_cast<std::size_t>(end - first));
    return;
  }
  for (int64_t r = first; r < end; ++r)
    CopyBlock(frame::Row(dst, dstStride, r), frame::Row(src, srcStride, r), rowBytes);
}

// True where V comes before U in memory, as a plane or within each pair.
bool ChromaSwapped(LC2PixelFormat f) { return f == LC2_FMT_YV12 || f == LC2_FMT_NV21; }

extern const ChromaPairRows kChromaPairRowsC = {InterleaveRange, DeinterleaveRange};
extern const ImplTable<const ChromaPairRows*> kChromaPairRowSets = {&kChromaPairRowsC, nullptr,
                                                                    LUMOCONV2_IMPL_AVX2(&kChromaPairRowsAvx2)};

YuvReader::YuvReader(const LC2Frame& f)
    : f_(f), info_(Info(f.format)), packedRows_(*Choose(kPackedRowSets)) {
  const std::size_t cw = static_cast<std::size_t>(ChromaWidth(info_, f.width));
  if (info_.store == ChromaStore::kPacked) {
    // Rounded up to whole macropixels, since unpacking writes two luma bytes for each.
    y_.resize(2 * cw);
    u_.resize(cw);
    v_.resize(cw);
  } else if (info_.store == ChromaStore::kNone) {
    // 128 is zero chroma, so grey input reads as colourless; Row returns this one buffer for both
    // U and V.
    u_.assign(cw, 128);
  }
}

// For packed formats the result points into the reader's buffers and lasts only until the next
// call.
YuvRow YuvReader::Row(int32_t r) {
  // With 4:2:0, rows 6 and 7 both read chroma row 3.
  const int64_t cr = r >> info_.shiftY;
  const uint8_t* luma = frame::Row<const uint8_t>(f_.data[0], f_.stride[0], r);
  const ChromaForm half = info_.shiftX ? kHalfPlanar : kFull;
  switch (info_.store) {
    case ChromaStore::kNone: return {luma, u_.data(), u_.data(), kHalfPlanar};
    case ChromaStore::kPlanar: {
      const int ui = ChromaSwapped(f_.format) ? 2 : 1, vi = 3 - ui;
      return {luma, frame::Row<const uint8_t>(f_.data[ui], f_.stride[ui], cr),
              frame::Row<const uint8_t>(f_.data[vi], f_.stride[vi], cr), half};
    }
    case ChromaStore::kInterleaved: {
      const uint8_t* pairs = frame::Row<const uint8_t>(f_.data[1], f_.stride[1], cr);
      // Both pointers enter the same pair row one byte apart; kHalfPaired marks that layout.
      return ChromaSwapped(f_.format) ? YuvRow{luma, pairs + 1, pairs, kHalfPaired}
                                      : YuvRow{luma, pairs, pairs + 1, kHalfPaired};
    }
    case ChromaStore::kPacked:
    default: {
      packedRows_.unpack[f_.format == LC2_FMT_UYVY](luma, y_.data(), u_.data(), v_.data(), u_.size());
      return {y_.data(), u_.data(), v_.data(), kHalfPlanar};
    }
  }
}

YuvWriter::YuvWriter(const LC2Frame& f)
    : f_(f), info_(Info(f.format)), pairRows_(*Choose(kChromaPairRowSets)), packedRows_(*Choose(kPackedRowSets)) {
  const std::size_t cw = static_cast<std::size_t>(ChromaWidth(info_, f.width));
  if (info_.store == ChromaStore::kPacked) y_.resize(2 * cw);
  if (info_.store == ChromaStore::kPacked || info_.store == ChromaStore::kInterleaved) {
    u_.resize(cw);
    v_.resize(cw);
  }
}

uint8_t* YuvWriter::Luma(int32_t r) {
  if (info_.store == ChromaStore::kPacked) return y_.data();  // Commit fills a last odd Y1
  return frame::Row(f_.data[0], f_.stride[0], r);
}

// Returns false for GRAY8 and leaves u and v unset.
bool YuvWriter::Chroma(int32_t r, uint8_t** u, uint8_t** v) {
  switch (info_.store) {
    case ChromaStore::kNone: return false;
    case ChromaStore::kPlanar: {
      const int ui = ChromaSwapped(f_.format) ? 2 : 1, vi = 3 - ui;
      const int64_t cr = r >> info_.shiftY;
      *u = frame::Row(f_.data[ui], f_.stride[ui], cr);
      *v = frame::Row(f_.data[vi], f_.stride[vi], cr);
      return true;
    }
    default:
      *u = u_.data();
      *v = v_.data();
      return true;
  }
}

// Planar and grey rows were written in place, so nothing is left to do for them.
void YuvWriter::Commit(int32_t r) {
  const std::size_t cw = u_.size();
  // Rows r and r + 1 share a chroma row, so the buffers must be complete when the even row is
  // committed.
  if (info_.store == ChromaStore::kInterleaved && (r & 1) == 0) {
    uint8_t* pairs = frame::Row(f_.data[1], f_.stride[1], r >> 1);
    if (ChromaSwapped(f_.format)) pairRows_.interleave(pairs, v_.data(), u_.data(), cw);
    else pairRows_.interleave(pairs, u_.data(), v_.data(), cw);
  } else if (info_.store == ChromaStore::kPacked) {
    // Width 5 has 3 macropixels, so y_[5] has no pixel behind it and repeats y_[4].
    if (f_.width & 1) y_[2 * cw - 1] = y_[2 * cw - 2];
    uint8_t* out = frame::Row(f_.data[0], f_.stride[0], r);
    packedRows_.pack[f_.format == LC2_FMT_UYVY](out, y_.data(), u_.data(), v_.data(), cw);
  }
}

}  // namespace lumoconv2::frame
