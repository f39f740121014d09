// lumoconv2.convert(src, src_format, dst_format, ...): LC2ConvertFrame between
// any two pixel formats with explicit matrix and range. Planar frames are
// tuples of planes in the format's order (YV12: y, v, u; NV12: y, uv).
#include <string>
#include <vector>

#include "array_args.h"
#include "lumoconv2/frame_convert.h"
#include "python_module.h"
#include "work_scope.h"

namespace lumoconv2::python {

namespace {

// Decides how many planes a frame has and their array shapes; the order of u and v is left to the
// LC2PixelFormat value.
enum class Layout { kPlanar3, kSemiPlanar, kPacked422, kGray, kPacked };

struct FormatInfo {
  const char* name;
  LC2PixelFormat format;
  Layout layout;
  int channels;  // packed: bytes per pixel of uint8 arrays, 0 for uint16 words
  int chromaShiftX, chromaShiftY;  // planar: 1 halves (rounding up), 0 keeps
};

// i420 and yv12 have identical shapes here, as do nv12 and nv21, so swapping their names cannot be
// detected from the arrays. The shifts stay 0 for the single-plane layouts, which do not use them.
const FormatInfo kFormats[] = {
    {"i420", LC2_FMT_I420, Layout::kPlanar3, 0, 1, 1},      {"yv12", LC2_FMT_YV12, Layout::kPlanar3, 0, 1, 1},
    {"nv12", LC2_FMT_NV12, Layout::kSemiPlanar, 0, 1, 1},   {"nv21", LC2_FMT_NV21, Layout::kSemiPlanar, 0, 1, 1},
    {"i422", LC2_FMT_I422, Layout::kPlanar3, 0, 1, 0},      {"i444", LC2_FMT_I444, Layout::kPlanar3, 0, 0, 0},
    {"yuy2", LC2_FMT_YUY2, Layout::kPacked422, 0, 0, 0},    {"uyvy", LC2_FMT_UYVY, Layout::kPacked422, 0, 0, 0},
    {"gray8", LC2_FMT_GRAY8, Layout::kGray, 0, 0, 0},       {"bgr24", LC2_FMT_BGR24, Layout::kPacked, 3, 0, 0},
    {"rgb24", LC2_FMT_RGB24, Layout::kPacked, 3, 0, 0},     {"bgra", LC2_FMT_BGRA, Layout::kPacked, 4, 0, 0},
    {"rgba", LC2_FMT_RGBA, Layout::kPacked, 4, 0, 0},       {"argb", LC2_FMT_ARGB, Layout::kPacked, 4, 0, 0},
    {"abgr", LC2_FMT_ABGR, Layout::kPacked, 4, 0, 0},       {"rgb565le", LC2_FMT_RGB565LE, Layout::kPacked, 0, 0, 0},
    {"rgb555le", LC2_FMT_RGB555LE, Layout::kPacked, 0, 0, 0},
};

// The match is exact and case-sensitive. The returned reference points into the static table, so
// it stays valid.
const FormatInfo& FormatNamed(const std::string& name, const char* argument) {
  for (const FormatInfo& f : kFormats)
    if (name == f.name) return f;
  std::string names;
  for (const FormatInfo& f : kFormats) names += std::string(names.empty() ? "" : ", ") + f.name;
  throw py::value_error(std::string(argument) + ": unknown format '" + name + "' (" + names + ")");
}

// Called for both sides whatever their formats, so a misspelled matrix or range is an error even
// when that side is RGB. The two argument names only serve the messages.
LC2Colour ColourNamed(const std::string& matrix, const std::string& range, const char* matrixArg,
                      const char* rangeArg) {
  LC2Colour c{};
  if (matrix == "bt601") c.matrix = LC2_MATRIX_BT601;
  else if (matrix == "bt709") c.matrix = LC2_MATRIX_BT709;
  else if (matrix == "bt2020") c.matrix = LC2_MATRIX_BT2020;
  else throw py::value_error(std::string(matrixArg) + ": expected bt601, bt709 or bt2020, got '" + matrix + "'");
  if (range == "limited") c.range = LC2_RANGE_LIMITED;
  else if (range == "full") c.range = LC2_RANGE_FULL;
  else throw py::value_error(std::string(rangeArg) + ": expected limited or full, got '" + range + "'");
  return c;
}

// Rounds up when the shift is set: 5 becomes 3 and 1 stays 1, so an odd edge keeps its chroma
// sample. A shift above 1 would still halve only once.
py::ssize_t Half(py::ssize_t n, int shift) { return shift ? (n + 1) / 2 : n; }

// Array shapes of the planes of a w x h frame, in the format's order.
std::vector<std::vector<py::ssize_t>> PlaneShapes(const FormatInfo& f, py::ssize_t w, py::ssize_t h) {
  // For a 5x3 frame, i420 chroma is 3x2, i422 chroma is 3 wide and 3 high, and i444 chroma stays
  // 5x3.
  const py::ssize_t cw = Half(w, f.chromaShiftX), ch = Half(h, f.chromaShiftY);
  switch (f.layout) {
    case Layout::kPlanar3: return {{h, w}, {ch, cw}, {ch, cw}};
    case Layout::kSemiPlanar: return {{h, w}, {ch, cw, 2}};
    // Columns are rounded up to whole pixel pairs, so w = 5 needs 6 columns of 2 bytes.
    case Layout::kPacked422: return {{h, (w + 1) / 2 * 2, 2}};
    case Layout::kGray: return {{h, w}};
    // Formats with 16-bit words have channels 0 and get a 2-D array, whose element size comes from
    // ElementBytes.
    case Layout::kPacked: return {f.channels ? std::vector<py::ssize_t>{h, w, f.channels} : std::vector<py::ssize_t>{h, w}};
  }
  return {};
}

// Only rgb565le and rgb555le meet this condition; every other plane consists of bytes.
int ElementBytes(const FormatInfo& f, std::size_t plane) {
  return f.layout == Layout::kPacked && f.channels == 0 && plane == 0 ? 2 : 1;
}

// The frame's size from its first plane; YUY2/UYVY rows hold pixel pairs, so
// an odd width is given as `width`.
std::pair<py::ssize_t, py::ssize_t> SizeOf(const FormatInfo& f, const ArrayArg& first, const py::object& width) {
  // Shapes are (rows, columns), while the returned pair is (width, height).
  const py::ssize_t h = first.shape[0], cols = first.shape[1];
  if (width.is_none()) return {cols, h};
  const py::ssize_t w = width.cast<py::ssize_t>();
  // With 6 columns, width may be 6 or 5: the last pair then holds two pixels or one. Other layouts
  // show their exact width in the array, so giving width there is refused even if it agrees.
  if (f.layout != Layout::kPacked422 || (w != cols && w != cols - 1))
    throw py::value_error("width: gives an odd width of yuy2/uyvy rows only (" + std::to_string(cols - 1) + " here)");
  return {w, h};
}

// Checks names first, then the planes, and only then allocates the output and fills the two
// LC2Frame descriptions. Source and destination have the same size; nothing is scaled.
py::object Convert(const py::object& src, const std::string& srcFormat, const std::string& dstFormat,
                   const std::string& srcMatrix, const std::string& srcRange, const std::string& dstMatrix,
                   const std::string& dstRange, const py::object& width) {
  const FormatInfo& sf = FormatNamed(srcFormat, "src_format");
  const FormatInfo& df = FormatNamed(dstFormat, "dst_format");
  const LC2Colour sc = ColourNamed(srcMatrix, srcRange, "src_matrix", "src_range");
  const LC2Colour dc = ColourNamed(dstMatrix, dstRange, "dst_matrix", "dst_range");
  // The 1x1 size is a dummy: only the number of planes is wanted, which does not depend on the
  // size.
  const std::size_t srcPlanes = PlaneShapes(sf, 1, 1).size();
  std::vector<py::object> objects;
  if (srcPlanes == 1) {
    objects.push_back(src);
  } else {
    // Tuples and lists are tested by type because a numpy array also behaves as a sequence, and
    // its rows would otherwise be taken for planes.
    if (!py::isinstance<py::tuple>(src) && !py::isinstance<py::list>(src))
      throw py::type_error("src: " + srcFormat + " frames are a tuple of " + std::to_string(srcPlanes) + " planes");
    const py::sequence seq = py::reinterpret_borrow<py::sequence>(src);
    if (seq.size() != srcPlanes)
      throw py::value_error("src: " + srcFormat + " frames have " + std::to_string(srcPlanes) + " planes, got " +
                            std::to_string(seq.size()));
    for (std::size_t i = 0; i < srcPlanes; ++i) objects.push_back(seq[i]);
  }
  // The first plane gives the size, the shapes of the others follow from it.
  const std::string firstName = srcPlanes == 1 ? "src" : "src[0]";
  // With -1 as the size only the first entry is usable: halving turns -1 into 0, so the chroma
  // shapes are wrong here. They are computed again once w and h are known.
  std::vector<py::ssize_t> firstShape = PlaneShapes(sf, -1, -1)[0];
  // The pair rounding in PlaneShapes also turns -1 into 0, (-1 + 1) / 2 * 2, so the open column
  // count has to be put back by hand.
  if (sf.layout == Layout::kPacked422) firstShape = {-1, -1, 2};
  const ArrayArg first = CheckArray(objects[0], firstName.c_str(), ElementBytes(sf, 0), Shape{firstShape});
  // Must come before SizeOf, which relies on an even column count when it accepts one less as the
  // odd width.
  if (sf.layout == Layout::kPacked422 && first.shape[1] % 2)
    throw py::value_error(firstName + ": yuy2/uyvy rows hold pixel pairs, got an odd " + ShapeText(first.shape));
  const auto [w, h] = SizeOf(sf, first, width);
  // Keeps the checked arrays for the whole call, since the source frame below holds bare pointers
  // to their data.
  std::vector<ArrayArg> in{first};
  const auto srcShapes = PlaneShapes(sf, w, h);
  for (std::size_t i = 1; i < srcPlanes; ++i) {
    const std::string name = "src[" + std::to_string(i) + "]";
    // Later planes are bytes in every multi-plane layout, so the element size is fixed at 1.
    in.push_back(CheckArray(objects[i], name.c_str(), 1, Shape{srcShapes[i]}));
  }
  LC2Frame s{sf.format, static_cast<int32_t>(w), static_cast<int32_t>(h), {}, {}};
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Strides are taken from the arrays in bytes, not computed from the width, so the frame
    // describes the rows as they lie in memory.
    s.data[i] = in[i].data();
    s.stride[i] = in[i].array.strides(0);
  }
  std::vector<py::array> out;
  LC2Frame d{df.format, static_cast<int32_t>(w), static_cast<int32_t>(h), {}, {}};
  const auto dstShapes = PlaneShapes(df, w, h);
  for (std::size_t i = 0; i < dstShapes.size(); ++i) {
    out.push_back(NewArray(dstShapes[i], ElementBytes(df, i)));
    // The pointer refers to the numpy buffer, not to the py::array handle, so it stays valid when
    // `out` grows and moves its handles.
    d.data[i] = static_cast<uint8_t*>(out.back().mutable_data());
    d.stride[i] = out.back().strides(0);
  }
  int result = 0;
  {
    WorkScope work;
    result = LC2ConvertFrame(&s, &sc, &d, &dc);
  }
  // The code is kept until the WorkScope block has closed, and the exception is raised here.
  if (result != LC2_OK) throw py::value_error(std::string("src: ") + LC2ErrorString(result));
  // A single plane is returned as a bare array, the same convention the source side accepts, so a
  // result can be passed back in as src.
  if (out.size() == 1) return out[0];
  py::tuple planes(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) planes[i] = out[i];
  return planes;
}

}  // namespace

void RegisterConvertFrame(py::module_& m) {
  py::list names;
  // FORMATS is built from the table that FormatNamed searches, so the published names and the
  // accepted ones cannot drift apart.
  for (const FormatInfo& f : kFormats) names.append(f.name);
  m.attr("FORMATS") = py::tuple(names);
  // Everything after dst_format is keyword-only, so colour names cannot be swapped by position.
  m.def("convert", &Convert, py::arg("src"), py::arg("src_format"), py::arg("dst_format"), py::kw_only(),
        py::arg("src_matrix") = "bt601", py::arg("src_range") = "limited", py::arg("dst_matrix") = "bt601",
        py::arg("dst_range") = "limited", py::arg("width") = py::none(),
        R"(convert(src, src_format, dst_format, *, src_matrix="bt601", src_range="limited",
        dst_matrix="bt601", dst_range="limited", width=None)

Colour-accurate conversion between any two of FORMATS (names give the bytes in
memory: bgra is B, G, R, A), each output the exact result rounded to nearest.
Matrices bt601, bt709, bt2020; ranges limited, full (they describe YUV frames).
Frames of one plane are arrays: (H, W, 3 or 4) uint8 packed RGB, (H, W) uint16
rgb565le/rgb555le, (H, W) gray8, (H, 2 * ceil(W/2), 2) yuy2/uyvy (width= gives
an odd W). Planar frames are tuples in memory order: i420 (y, u, v), yv12
(y, v, u), i422/i444 likewise, nv12/nv21 (y, uv) with uv (ceil(H/2), ceil(W/2), 2);
4:2:0 and 4:2:2 chroma round up. Returns the frame in the same conventions.)");
}

}  // namespace lumoconv2::python
