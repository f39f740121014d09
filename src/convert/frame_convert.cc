// LC2ConvertFrame: argument checks, then one of four row walks by the families
// of the two formats (RGB -> RGB, YUV -> RGB, RGB -> YUV, YUV -> YUV). Scratch
// rows are allocated before the first byte is written.
#include "lumoconv2/frame_convert.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "common/cpu.h"
#include "common/parallel.h"
#include "convert/frame_convert_formats.h"
#include "convert/frame_convert_packed_rows.h"
#include "convert/frame_convert_planes.h"
#include "convert/frame_convert_rgb.h"
#include "convert/frame_convert_rgb_shuffle.h"
#include "convert/frame_convert_rgb_to_yuv.h"
#include "convert/frame_convert_yuv_to_rgb.h"
#include "convert/frame_convert_yuv_to_yuv.h"

namespace lumoconv2::frame {
namespace {

// The stored value of an enumeration field, read as an int: a caller may have
// put any value there, which the enumeration type itself need not represent.
template <class E>
int RawValue(const E& field) {
  static_assert(sizeof(E) == sizeof(int), "C enumerations are int-sized");
  int v;
  std::memcpy(&v, &field, sizeof v);
  return v;
}

bool KnownColour(const LC2Colour* c) {
  if (!c) return true;
  const int m = RawValue(c->matrix), r = RawValue(c->range);
  return m >= LC2_MATRIX_BT601 && m <= LC2_MATRIX_BT2020 && (r == LC2_RANGE_LIMITED || r == LC2_RANGE_FULL);
}

ColourSpace ColourOf(const LC2Colour* c, LC2PixelFormat f) {
  ColourSpace s;
  if (c) {
    s.matrix = c->matrix;
    s.full = c->range == LC2_RANGE_FULL;
  }
  if (f == LC2_FMT_GRAY8) s.full = true;
  return s;
}

// Planes present and their extents addressable.
int CheckPlanes(const LC2Frame& f) {
  constexpr int64_t kMax = PTRDIFF_MAX;
  for (int i = 0; i < Info(f.format).planes; ++i) {
    if (!f.data[i]) return LC2_ERROR_BAD_ARGUMENT;
    const PlaneExtent e = PlaneSize(f.format, f.width, f.height, i);
    const int64_t stride = f.stride[i];
    if (stride == PTRDIFF_MIN || e.rowBytes > kMax) return LC2_ERROR_BAD_SIZE;
    const int64_t step = stride < 0 ? -stride : stride;
    if (e.rows > 1 && step > (kMax - e.rowBytes) / (e.rows - 1)) return LC2_ERROR_BAD_SIZE;
  }
  return LC2_OK;
}

std::vector<uint8_t> Scratch(int64_t bytes) { return std::vector<uint8_t>(static_cast<std::size_t>(bytes)); }

// Rows [first, end) of both frames as one row when each frame's rows follow
// one another without gaps: the per-pixel walks then run once, not per row.
void Coalesce(const LC2Frame& s, const LC2Frame& d, std::ptrdiff_t* w, int32_t first, int32_t* end) {
  const int64_t sRow = int64_t{*w} * Info(s.format).pixelBytes, dRow = int64_t{*w} * Info(d.format).pixelBytes;
  if (s.stride[0] != sRow || d.stride[0] != dRow) return;
  *w *= *end - first;
  *end = first + 1;
}

void RgbToRgb(const LC2Frame& s, const LC2Frame& d, int32_t first, int32_t end) {
  std::ptrdiff_t w = s.width;
  if (s.format == d.format) {
    const std::size_t rowBytes = static_cast<std::size_t>(w * Info(s.format).pixelBytes);
    CopyPlaneRows(d.data[0], d.stride[0], s.data[0], s.stride[0], rowBytes, first, end);
    return;
  }
  ByteShuffle shuffle;
  if (MakeByteShuffle(s.format, d.format, &shuffle)) {
    Coalesce(s, d, &w, first, &end);
    const ShuffleRowFn row = Choose(kShuffleRows);
    for (int32_t r = first; r < end; ++r)
      row(Row(d.data[0], d.stride[0], r), Row<const uint8_t>(s.data[0], s.stride[0], r), w, shuffle);
    return;
  }
  // Through B,G,R,A: byte layouts by the shuffle rows, word formats by theirs.
  std::vector<uint8_t> bgra = Scratch(4 * int64_t{w});
  const WordPixelRows& words = *Choose(kWordPixelRowSets);
  const ShuffleRowFn shuffleRow = Choose(kShuffleRows);
  ByteShuffle toBgra, fromBgra;
  const bool unpackByShuffle = MakeByteShuffle(s.format, LC2_FMT_BGRA, &toBgra);
  const bool packByShuffle = MakeByteShuffle(LC2_FMT_BGRA, d.format, &fromBgra);
  auto unpack = [&](const uint8_t* in, uint8_t* out) {
    if (unpackByShuffle) shuffleRow(out, in, w, toBgra);
    else RgbRowToBgra(s.format, in, out, w, words);
  };
  auto pack = [&](const uint8_t* in, uint8_t* out) {
    if (packByShuffle) shuffleRow(out, in, w, fromBgra);
    else BgraRowToRgb(d.format, in, out, w, words);
  };
  for (int32_t r = first; r < end; ++r) {
    const uint8_t* in = Row<const uint8_t>(s.data[0], s.stride[0], r);
    uint8_t* out = Row(d.data[0], d.stride[0], r);
    if (s.format == LC2_FMT_BGRA) {
      pack(in, out);
    } else if (d.format == LC2_FMT_BGRA) {
      unpack(in, out);
    } else {
      unpack(in, bgra.data());
      pack(bgra.data(), out);
    }
  }
}

void YuvToRgb(const LC2Frame& s, ColourSpace sc, const LC2Frame& d, int32_t first, int32_t end) {
  const std::ptrdiff_t w = s.width;
  const YuvToRgbCoeffs k = MakeYuvToRgbCoeffs(sc);
  const YuvToRgbRows& rows = ChooseYuvToRgbRows(ActiveImplementations());
  const int layout = Layout4Of(d.format);
  ByteShuffle pack;  // B,G,R,A -> 3-byte layouts
  const bool shuffled = layout < 0 && MakeByteShuffle(LC2_FMT_BGRA, d.format, &pack);
  // 3-byte layouts straight from the kernels that have them.
  const int layout3 = d.format == LC2_FMT_BGR24 ? 0 : (d.format == LC2_FMT_RGB24 ? 1 : -1);
  YuvToRgbRowFn direct3[kChromaFormCount] = {};
  bool haveDirect3 = layout3 >= 0;
  for (int f = 0; f < kChromaFormCount && haveDirect3; ++f) haveDirect3 = rows.row3[f][layout3] != nullptr;
  for (int f = 0; f < kChromaFormCount && haveDirect3; ++f) direct3[f] = rows.row3[f][layout3];
  const ShuffleRowFn shuffleRow = Choose(kShuffleRows);
  const WordPixelRows& words = *Choose(kWordPixelRowSets);
  YuvReader reader(s);
  std::vector<uint8_t> bgra = Scratch(layout < 0 ? 4 * int64_t{w} : 0);
  const bool packed = Info(s.format).store == ChromaStore::kPacked;
  const ChromaForm packedForm = s.format == LC2_FMT_UYVY ? kPackedUyvy : kPackedYuyv;
  for (int32_t r = first; r < end; ++r) {
    const YuvRow in = packed ? YuvRow{Row<const uint8_t>(s.data[0], s.stride[0], r), nullptr, nullptr, packedForm}
                             : reader.Row(r);
    uint8_t* out = Row(d.data[0], d.stride[0], r);
    if (layout >= 0) {
      rows.row[in.form][layout](out, in.y, in.u, in.v, w, k);
      continue;
    }
    if (haveDirect3) {
      direct3[in.form](out, in.y, in.u, in.v, w, k);
      continue;
    }
    rows.row[in.form][kBgra](bgra.data(), in.y, in.u, in.v, w, k);
    if (shuffled) shuffleRow(out, bgra.data(), w, pack);
    else BgraRowToRgb(d.format, bgra.data(), out, w, words);
  }
}

void RgbToYuv(const LC2Frame& s, const LC2Frame& d, ColourSpace dc, int32_t first, int32_t end) {
  const std::ptrdiff_t w = s.width;
  const RgbToYuvCoeffs k = MakeRgbToYuvCoeffs(dc);
  const RgbToYuvRows& rows = ChooseRgbToYuvRows(ActiveImplementations());
  const FormatInfo di = Info(d.format);
  const bool full444 = di.store != ChromaStore::kNone && di.shiftX == 0;
  // Layouts without a kernel are unpacked to B,G,R,A.
  int srcLayout = Layout4Of(s.format);
  if (s.format == LC2_FMT_BGR24 && rows.pair[kBgr24Rows]) srcLayout = kBgr24Rows;
  if (s.format == LC2_FMT_RGB24 && rows.pair[kRgb24Rows]) srcLayout = kRgb24Rows;
  const int layout = srcLayout >= 0 ? srcLayout : kBgra;
  const bool unpack = srcLayout < 0;
  std::vector<uint8_t> bgra0 = Scratch(unpack ? 4 * int64_t{w} : 0), bgra1 = Scratch(unpack ? 4 * int64_t{w} : 0);
  const WordPixelRows& words = *Choose(kWordPixelRowSets);
  YuvWriter writer(d);
  auto source = [&](int32_t r, std::vector<uint8_t>& scratch) {
    const uint8_t* in = Row<const uint8_t>(s.data[0], s.stride[0], r);
    if (!unpack) return in;
    RgbRowToBgra(s.format, in, scratch.data(), w, words);
    return static_cast<const uint8_t*>(scratch.data());
  };
  const int32_t step = di.shiftY ? 2 : 1;
  for (int32_t r = first; r < end; r += step) {
    const bool two = step == 2 && r + 1 < s.height;
    const uint8_t* s0 = source(r, bgra0);
    const uint8_t* s1 = two ? source(r + 1, bgra1) : s0;
    uint8_t *u, *v;
    const bool chroma = writer.Chroma(r, &u, &v);
    if (two) {
      rows.pair[layout](writer.Luma(r), writer.Luma(r + 1), u, v, s0, s1, w, k);
      writer.Commit(r);
      writer.Commit(r + 1);
      continue;
    }
    if (chroma && !full444) {
      rows.single[layout](writer.Luma(r), u, v, s0, w, k);
    } else {
      if (chroma) rows.chroma444[layout](u, v, s0, w, k);
      rows.luma[layout](writer.Luma(r), s0, w, k);
    }
    writer.Commit(r);
  }
}

// Same chroma grid and colour: luma and chroma samples are only moved.
bool CopiesSamples(const LC2Frame& s, ColourSpace sc, const LC2Frame& d, ColourSpace dc) {
  const FormatInfo si = Info(s.format), di = Info(d.format);
  auto movable = [](ChromaStore c) { return c == ChromaStore::kPlanar || c == ChromaStore::kInterleaved; };
  return sc == dc && movable(si.store) && movable(di.store) && si.shiftX == di.shiftX && si.shiftY == di.shiftY;
}

// Chroma row j of a planar or interleaved frame: U and V planes, or pairs.
struct ChromaRowRef {
  uint8_t* u;
  uint8_t* v;
  uint8_t* pairs;  // null for planar
  bool swapped;
};
ChromaRowRef ChromaRowOf(const LC2Frame& f, int64_t j) {
  const bool swapped = ChromaSwapped(f.format);
  if (Info(f.format).store == ChromaStore::kInterleaved)
    return {nullptr, nullptr, Row(f.data[1], f.stride[1], j), swapped};
  const int ui = swapped ? 2 : 1;
  return {Row(f.data[ui], f.stride[ui], j), Row(f.data[3 - ui], f.stride[3 - ui], j), nullptr, swapped};
}

void CopyYuv(const LC2Frame& s, const LC2Frame& d, int32_t first, int32_t end) {
  const FormatInfo si = Info(s.format), di = Info(d.format);
  const std::size_t w = static_cast<std::size_t>(s.width), cw = static_cast<std::size_t>(ChromaWidth(di, s.width));
  CopyPlaneRows(d.data[0], d.stride[0], s.data[0], s.stride[0], w, first, end);
  const int32_t chromaFirst = first >> di.shiftY;
  const int32_t chromaEnd = std::min<int32_t>(ChromaHeight(di, s.height), (end + (1 << di.shiftY) - 1) >> di.shiftY);
  // Planes or pairs in the same order: whole planes move.
  if (si.store == di.store && ChromaSwapped(s.format) == ChromaSwapped(d.format)) {
    const int planes = di.store == ChromaStore::kInterleaved ? 1 : 2;
    for (int i = 1; i <= planes; ++i)
      CopyPlaneRows(d.data[i], d.stride[i], s.data[i], s.stride[i], cw * (3 - planes), chromaFirst, chromaEnd);
    return;
  }
  const ChromaPairRows& pairRows = *Choose(kChromaPairRowSets);
  for (int32_t j = chromaFirst; j < chromaEnd; ++j) {
    const ChromaRowRef in = ChromaRowOf(s, j), out = ChromaRowOf(d, j);
    if (!in.pairs && !out.pairs) {  // U and V planes swapped
      std::memcpy(out.u, in.u, cw);
      std::memcpy(out.v, in.v, cw);
    } else if (!in.pairs) {
      if (out.swapped) pairRows.interleave(out.pairs, in.v, in.u, cw);
      else pairRows.interleave(out.pairs, in.u, in.v, cw);
    } else if (!out.pairs) {
      if (in.swapped) pairRows.deinterleave(in.pairs, out.v, out.u, cw);
      else pairRows.deinterleave(in.pairs, out.u, out.v, cw);
    } else {
      for (std::size_t i = 0; i < cw; ++i) {
        out.pairs[2 * i] = in.pairs[2 * i + 1];
        out.pairs[2 * i + 1] = in.pairs[2 * i];
      }
    }
  }
}

// Chroma of a row below 4:4:4 at full resolution: each sample for its pixel
// pair (a sample step of 1 for planes, 2 for U,V pairs); one loop per step,
// so each vectorises.
template <int step>
void RepeatSamples(const uint8_t* c, std::ptrdiff_t w, uint8_t* out) {
  const std::ptrdiff_t pairs = w / 2;
  for (std::ptrdiff_t i = 0; i < pairs; ++i) out[2 * i] = out[2 * i + 1] = c[step * i];
  if (w & 1) out[w - 1] = c[step * pairs];
}
void ExpandChroma(const YuvRow& in, std::ptrdiff_t w, uint8_t* u, uint8_t* v) {
  if (in.form == kHalfPaired) {
    RepeatSamples<2>(in.u, w, u);
    RepeatSamples<2>(in.v, w, v);
  } else {
    RepeatSamples<1>(in.u, w, u);
    RepeatSamples<1>(in.v, w, v);
  }
}

// Equal colours on different chroma grids: luma moves, chroma is averaged or
// repeated straight from the source's samples.
void ResampleYuv(const LC2Frame& s, const LC2Frame& d, int32_t first, int32_t end) {
  const FormatInfo si = Info(s.format), di = Info(d.format);
  const std::ptrdiff_t w = s.width, inCount = ChromaWidth(si, s.width), outCount = ChromaWidth(di, s.width);
  const Horizontal h = di.shiftX > si.shiftX   ? Horizontal::kMerge
                       : di.shiftX < si.shiftX ? Horizontal::kSplit
                                               : Horizontal::kTake;
  const bool mergeRows = di.shiftY > si.shiftY;  // 4:2:0 from one chroma row per luma row
  YuvReader reader(s);
  YuvWriter writer(d);
  // Source chroma of the block's rows, one byte per sample: the planes
  // themselves, or scratch for pairs and for packed rows (whose reader
  // scratch the next row reuses).
  std::vector<uint8_t> u0 = Scratch(inCount), v0 = Scratch(inCount), u1 = Scratch(inCount), v1 = Scratch(inCount);
  const ChromaPairRows& pairRows = *Choose(kChromaPairRowSets);
  struct Chroma {
    const uint8_t *u, *v;
  };
  // Luma planes on both sides move as a whole; packed rows move with their chroma.
  const bool lumaPlanes = si.store != ChromaStore::kPacked && di.store != ChromaStore::kPacked;
  if (lumaPlanes)
    CopyPlaneRows(d.data[0], d.stride[0], s.data[0], s.stride[0], static_cast<std::size_t>(w), first, end);
  auto load = [&](int32_t r, std::vector<uint8_t>& u, std::vector<uint8_t>& v) {
    const YuvRow in = reader.Row(r);
    if (!lumaPlanes) std::memcpy(writer.Luma(r), in.y, static_cast<std::size_t>(w));
    if (si.store == ChromaStore::kPlanar) return Chroma{in.u, in.v};
    if (in.form == kHalfPaired) {
      pairRows.deinterleave(std::min(in.u, in.v), in.u < in.v ? u.data() : v.data(),
                            in.u < in.v ? v.data() : u.data(), static_cast<std::size_t>(inCount));
    } else {
      std::memcpy(u.data(), in.u, static_cast<std::size_t>(inCount));
      std::memcpy(v.data(), in.v, static_cast<std::size_t>(inCount));
    }
    return Chroma{u.data(), v.data()};
  };
  // Packed 4:2:2 to 4:2:0: pairs of rows go straight into the planes.
  const bool packedPairs = si.store == ChromaStore::kPacked && mergeRows && h == Horizontal::kTake;
  const PackedPairRows& packed = *Choose(kPackedPairRowSets);
  const PackedPairRowFn packedRow = s.format == LC2_FMT_UYVY ? packed.uyvy : packed.yuyv;
  const ResampleChromaRowFn resample = Choose(kResampleChromaRows);
  // Packed 4:2:2 to and from planes with the same chroma columns, rows of
  // whole macropixels: straight between the packed row and the planes.
  const bool direct = h == Horizontal::kTake && !mergeRows && (w & 1) == 0 &&
                      ((si.store == ChromaStore::kPlanar && di.store == ChromaStore::kPacked) ||
                       (si.store == ChromaStore::kPacked && di.store == ChromaStore::kPlanar));
  const PackedRows& packedRows = *Choose(kPackedRowSets);
  const std::size_t macropixels = static_cast<std::size_t>(w / 2);
  const int32_t step = mergeRows ? 2 : 1;
  for (int32_t r = first; r < end; r += step) {
    if (direct && si.store == ChromaStore::kPacked) {
      uint8_t *u, *v;
      writer.Chroma(r, &u, &v);
      packedRows.unpack[s.format == LC2_FMT_UYVY](Row<const uint8_t>(s.data[0], s.stride[0], r), writer.Luma(r), u,
                                                  v, macropixels);
      continue;
    }
    if (direct) {
      const YuvRow in = reader.Row(r);
      packedRows.pack[d.format == LC2_FMT_UYVY](Row(d.data[0], d.stride[0], r), in.y, in.u, in.v, macropixels);
      continue;
    }
    if (packedPairs && r + 1 < s.height) {
      uint8_t *u, *v;
      writer.Chroma(r, &u, &v);
      packedRow(writer.Luma(r), writer.Luma(r + 1), u, v, Row<const uint8_t>(s.data[0], s.stride[0], r),
                Row<const uint8_t>(s.data[0], s.stride[0], r + 1), w);
      writer.Commit(r);
      writer.Commit(r + 1);
      continue;
    }
    const Chroma c0 = load(r, u0, v0);
    const bool second = mergeRows && r + 1 < s.height;
    const Chroma c1 = second ? load(r + 1, u1, v1) : c0;
    uint8_t *u, *v;
    if ((r & ((1 << di.shiftY) - 1)) == 0 && writer.Chroma(r, &u, &v)) {
      resample(u, outCount, c0.u, c1.u, inCount, h, second);
      resample(v, outCount, c0.v, c1.v, inCount, h, second);
    }
    writer.Commit(r);
    if (second) writer.Commit(r + 1);
  }
}

void YuvToYuv(const LC2Frame& s, ColourSpace sc, const LC2Frame& d, ColourSpace dc, int32_t first,
              int32_t end) {
  if (CopiesSamples(s, sc, d, dc)) return CopyYuv(s, d, first, end);
  // Equal colours into GRAY8: the identity map keeps each luma sample.
  if (sc == dc && d.format == LC2_FMT_GRAY8 && Info(s.format).store != ChromaStore::kPacked)
    return CopyPlaneRows(d.data[0], d.stride[0], s.data[0], s.stride[0], static_cast<std::size_t>(s.width), first,
                         end);
  if (sc == dc && Info(s.format).store != ChromaStore::kNone && Info(d.format).store != ChromaStore::kNone)
    return ResampleYuv(s, d, first, end);
  const std::ptrdiff_t w = s.width;
  const YuvToYuvCoeffs k = MakeYuvToYuvCoeffs(sc, dc);
  const YuvMapRows& rows = *Choose(kYuvMapRowSets);
  const FormatInfo di = Info(d.format);
  YuvReader reader(s);
  YuvWriter writer(d);
  // Two rows of full-resolution Y, U, V: the frame's own rows where it has
  // them, else scratch (packed rows: the reader's scratch serves one row).
  struct FullRow {
    const uint8_t *y, *u, *v;
  };
  // Chroma is not expanded where no output reads it (GRAY8 luma that does not
  // depend on it: any row of w samples serves, weighted by 0), nor for GRAY8
  // sources, whose neutral rows are filled once.
  const bool packed = Info(s.format).store == ChromaStore::kPacked;
  const bool grey = Info(s.format).store == ChromaStore::kNone;
  const bool chromaUnread = di.store == ChromaStore::kNone && k.m[0][1] == 0 && k.m[0][2] == 0;
  std::vector<uint8_t> y0 = Scratch(packed ? w : 0), u0 = Scratch(w), v0 = Scratch(w);
  std::vector<uint8_t> y1 = Scratch(packed ? w : 0), u1 = Scratch(w), v1 = Scratch(w);
  if (grey)
    for (std::vector<uint8_t>* c : {&u0, &v0, &u1, &v1}) std::fill(c->begin(), c->end(), uint8_t{128});
  auto load = [&](int32_t r, std::vector<uint8_t>& y, std::vector<uint8_t>& u, std::vector<uint8_t>& v) {
    const YuvRow in = reader.Row(r);
    FullRow row{in.y, in.u, in.v};
    if (packed) {
      std::memcpy(y.data(), in.y, static_cast<std::size_t>(w));
      row.y = y.data();
    }
    if (chromaUnread) {
      row.u = row.v = row.y;
    } else if (in.form != kFull) {
      if (!grey) ExpandChroma(in, w, u.data(), v.data());
      row.u = u.data();
      row.v = v.data();
    }
    return row;
  };
  const int32_t step = di.shiftY ? 2 : 1;
  for (int32_t r = first; r < end; r += step) {
    const FullRow a = load(r, y0, u0, v0);
    const bool second = step == 2 && r + 1 < s.height;
    const FullRow b = second ? load(r + 1, y1, u1, v1) : a;
    uint8_t *u, *v;
    if (writer.Chroma(r, &u, &v)) rows.chroma[di.shiftY][di.shiftX](u, v, a.u, a.v, b.u, b.v, w, k);
    rows.luma(writer.Luma(r), a.y, a.u, a.v, w, k);
    writer.Commit(r);
    if (second) {
      rows.luma(writer.Luma(r + 1), b.y, b.u, b.v, w, k);
      writer.Commit(r + 1);
    }
  }
}

int Convert(const LC2Frame* src, const LC2Colour* srcColour, const LC2Frame* dst, const LC2Colour* dstColour) {
  if (!src || !dst || !KnownFormat(RawValue(src->format)) || !KnownFormat(RawValue(dst->format)) ||
      !KnownColour(srcColour) || !KnownColour(dstColour))
    return LC2_ERROR_BAD_ARGUMENT;
  if (src->width <= 0 || src->height <= 0 || dst->width <= 0 || dst->height <= 0) return LC2_ERROR_BAD_SIZE;
  if (src->width != dst->width || src->height != dst->height) return LC2_ERROR_SIZE_MISMATCH;
  if (const int e = CheckPlanes(*src)) return e;
  if (const int e = CheckPlanes(*dst)) return e;
  const ColourSpace sc = ColourOf(srcColour, src->format), dc = ColourOf(dstColour, dst->format);
  const bool srcRgb = IsRgb(src->format), dstRgb = IsRgb(dst->format);
  // Rows [first, end), first even so 4:2:0 rows keep their pairs. Each walk
  // allocates its scratch rows before it writes a byte.
  std::atomic<bool> noMemory{false};
  auto rows = [&](int32_t first, int32_t end) {
    try {
      if (srcRgb && dstRgb) RgbToRgb(*src, *dst, first, end);
      else if (dstRgb) YuvToRgb(*src, sc, *dst, first, end);
      else if (srcRgb) RgbToYuv(*src, *dst, dc, first, end);
      else YuvToYuv(*src, sc, *dst, dc, first, end);
    } catch (const std::bad_alloc&) {
      noMemory = true;
    } catch (const std::length_error&) {  // a scratch row longer than a vector can hold
      noMemory = true;
    }
  };
  // With a thread pool, bands of row pairs run on its threads.
  const int32_t height = src->height;
  ForEachBand((int64_t{height} + 1) / 2, BandGranule(src->width, 2), [&](int64_t first, int64_t end) {
    rows(static_cast<int32_t>(2 * first), static_cast<int32_t>(std::min<int64_t>(2 * end, height)));
  });
  return noMemory ? LC2_ERROR_NO_MEMORY : LC2_OK;
}

}  // namespace
}  // namespace lumoconv2::frame

extern "C" int LC2ConvertFrame(const LC2Frame* src, const LC2Colour* srcColour, const LC2Frame* dst,
                               const LC2Colour* dstColour) {
  return lumoconv2::frame::Convert(src, srcColour, dst, dstColour);
}

extern "C" const char* LC2ErrorString(int code) {
  switch (code) {
    case LC2_OK: return "success";
    case LC2_ERROR_BAD_ARGUMENT: return "bad argument: null frame or plane, or unknown format, matrix or range";
    case LC2_ERROR_UNSUPPORTED: return "unsupported format pair";
    case LC2_ERROR_SIZE_MISMATCH: return "source and destination sizes differ";
    case LC2_ERROR_BAD_SIZE: return "bad size: not positive, or plane extents too large";
    case LC2_ERROR_NO_MEMORY: return "out of memory for scratch rows";
    default: return "unknown error code";
  }
}
