#include "convert/frame_convert_planes.h"

#include <cstring>

namespace lumoconv2::frame {
namespace {

// Byte offsets of Y0, U, Y1, V in a packed 4:2:2 macropixel.
struct PackedOrder {
  int y0, u, y1, v;
};
PackedOrder OrderOf(LC2PixelFormat f) { return f == LC2_FMT_UYVY ? PackedOrder{1, 0, 3, 2} : PackedOrder{0, 1, 2, 3}; }

}  // namespace

bool ChromaSwapped(LC2PixelFormat f) { return f == LC2_FMT_YV12 || f == LC2_FMT_NV21; }

YuvReader::YuvReader(const LC2Frame& f) : f_(f), info_(Info(f.format)) {
  const std::size_t cw = static_cast<std::size_t>(ChromaWidth(info_, f.width));
  if (info_.store == ChromaStore::kPacked) {
    y_.resize(2 * cw);
    u_.resize(cw);
    v_.resize(cw);
  } else if (info_.store == ChromaStore::kNone) {
    u_.assign(cw, 128);
  }
}

YuvRow YuvReader::Row(int32_t r) {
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
      return ChromaSwapped(f_.format) ? YuvRow{luma, pairs + 1, pairs, kHalfPaired}
                                      : YuvRow{luma, pairs, pairs + 1, kHalfPaired};
    }
    case ChromaStore::kPacked:
    default: {
      const PackedOrder o = OrderOf(f_.format);
      const std::size_t cw = u_.size();
      for (std::size_t i = 0; i < cw; ++i) {
        const uint8_t* m = luma + 4 * i;
        y_[2 * i] = m[o.y0];
        y_[2 * i + 1] = m[o.y1];
        u_[i] = m[o.u];
        v_[i] = m[o.v];
      }
      return {y_.data(), u_.data(), v_.data(), kHalfPlanar};
    }
  }
}

YuvWriter::YuvWriter(const LC2Frame& f) : f_(f), info_(Info(f.format)) {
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

void YuvWriter::Commit(int32_t r) {
  const std::size_t cw = u_.size();
  if (info_.store == ChromaStore::kInterleaved && (r & 1) == 0) {
    uint8_t* pairs = frame::Row(f_.data[1], f_.stride[1], r >> 1);
    const bool swapped = ChromaSwapped(f_.format);
    for (std::size_t i = 0; i < cw; ++i) {
      pairs[2 * i] = swapped ? v_[i] : u_[i];
      pairs[2 * i + 1] = swapped ? u_[i] : v_[i];
    }
  } else if (info_.store == ChromaStore::kPacked) {
    if (f_.width & 1) y_[2 * cw - 1] = y_[2 * cw - 2];
    const PackedOrder o = OrderOf(f_.format);
    uint8_t* out = frame::Row(f_.data[0], f_.stride[0], r);
    for (std::size_t i = 0; i < cw; ++i) {
      uint8_t* m = out + 4 * i;
      m[o.y0] = y_[2 * i];
      m[o.y1] = y_[2 * i + 1];
      m[o.u] = u_[i];
      m[o.v] = v_[i];
    }
  }
}

}  // namespace lumoconv2::frame
