// lumoconv2.convert: the 21 conversion functions on numpy arrays. Rows are
// staged in buffers of the processed width (the last pixel repeated into the
// extra columns), so arrays of any width can be passed as they are.
#include <cstring>
#include <string>
#include <vector>

#include "array_args.h"
#include "lumoconv2/convert.h"
#include "python_module.h"
#include "work_scope.h"

namespace lumoconv2::python {

namespace {

using ToPlanarFn = void (*)(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t, int32_t,
                            int32_t, int32_t);
using ToPackedFn = void (*)(uint8_t*, int32_t, const uint8_t*, const uint8_t*, const uint8_t*, int32_t, int32_t,
                            int32_t, int32_t, int32_t);

// One packed format of the planar conversions: its array layout and rounding.
struct PackedLayout {
  int channels;      // trailing extent of the array, 0 for 2-D uint16 arrays
  int elementBytes;  // 1 or 2
  // Width 17 is staged as 32 columns when this is 16, and as 18 when it is 2. Both values are
  // even, so half the staged width is a whole chroma stride.
  int roundTo;       // processed width multiple: 16 or 2
  bool pairs;        // 4:2:2: pixels come in pairs, widths must be even
  // With channels 0 the element itself is the pixel, so a uint16 word counts 2 bytes. Multiplying
  // by channels there would give 0.
  int PixelBytes() const { return channels ? channels * elementBytes : elementBytes; }
  // Serves both directions: ToPlanar passes -1 for h and w to check an array of still unknown
  // size, and ToPacked passes real sizes to create one.
  std::vector<py::ssize_t> ArrayShape(py::ssize_t h, py::ssize_t w) const {
    return channels ? std::vector<py::ssize_t>{h, w, channels} : std::vector<py::ssize_t>{h, w};
  }
};

constexpr PackedLayout kRgb24{3, 1, 16, false}, kRgb32W16{4, 1, 16, false}, kRgb32W2{4, 1, 2, false},
    kWords{0, 2, 2, false}, kPacked422{2, 1, 16, true};

struct PlanarConversion {
  const char* name;
  PackedLayout layout;
  ToPlanarFn toPlanar;  // exactly one of the two is set
  ToPackedFn toPacked;
};

// Convert scans this table and picks the direction from whichever function pointer is set, so a
// new row needs one pointer and one nullptr. The layout must describe the packed side, whichever
// side is the input.
const PlanarConversion kPlanarConversions[] = {
    {"RGB24ToYV12", kRgb24, RGB24ToYV12, nullptr},   {"RGB32ToYV12", kRgb32W16, RGB32ToYV12, nullptr},
    {"ABGRToYV12", kRgb32W2, ABGRToYV12, nullptr},   {"ARGBToYV12", kRgb32W2, ARGBToYV12, nullptr},
    {"RGBAToYV12", kRgb32W2, RGBAToYV12, nullptr},   {"RGB555ToYV12", kWords, RGB555ToYV12, nullptr},
    {"RGB565ToYV12", kWords, RGB565ToYV12, nullptr}, {"YUY2ToYV12", kPacked422, YUY2ToYV12, nullptr},
    {"UYVYToYV12", kPacked422, UYVYToYV12, nullptr}, {"YV12ToRGB32", kRgb32W16, nullptr, YV12ToRGB32},
    {"YV12ToRGB24", kRgb24, nullptr, YV12ToRGB24},   {"YV12ToABGR", kRgb32W2, nullptr, YV12ToABGR},
    {"YV12ToARGB", kRgb32W2, nullptr, YV12ToARGB},   {"YV12ToRGBA", kRgb32W2, nullptr, YV12ToRGBA},
    {"YV12ToRGB555", kWords, nullptr, YV12ToRGB555}, {"YV12ToRGB565", kWords, nullptr, YV12ToRGB565},
    {"YV12ToYUY2", kPacked422, nullptr, YV12ToYUY2}, {"YV12ToUYVY", kPacked422, nullptr, YV12ToUYVY},
};

// These bypass PlanarConversion because neither side is planar. ToRgb32 compares the exact
// spellings used here and its last branch runs RGB24ToRGB32, so a new name needs its own branch
// there.
const char* const kPackedToRgb32[] = {"RGB555ToRGB32", "RGB565ToRGB32", "RGB24ToRGB32"};

std::string Lower(std::string s) {
  // Folds ASCII letters only, so the result does not depend on the locale.
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// Rows of `units` units of unitBytes copied into rows of paddedUnits units,
// the last unit repeated into the rest.
std::vector<uint8_t> Padded(const uint8_t* src, int rows, int unitBytes, int units, int paddedUnits) {
  // The casts come before the multiplications so that row sizes are computed in size_t, not int.
  // paddedUnits must not be less than units, or the memcpy below would overrun its row.
  const std::size_t in = static_cast<std::size_t>(units) * unitBytes, out = static_cast<std::size_t>(paddedUnits) * unitBytes;
  std::vector<uint8_t> buffer(out * rows);
  for (int r = 0; r < rows; ++r) {
    uint8_t* dst = buffer.data() + out * r;
    std::memcpy(dst, src + in * r, in);
    // For RGB24 at width 17 padded to 32, in is 51 and out is 96, so x runs from 51 to 93 and
    // pixel 16 is copied 15 times. When the width is already a multiple, in equals out and nothing
    // is added.
    for (std::size_t x = in; x < out; x += unitBytes) std::memcpy(dst + x, dst + in - unitBytes, unitBytes);
  }
  return buffer;
}

// Copies the first `bytes` of each staged row into a packed destination.
void Unpad(const uint8_t* staged, std::size_t stagedRow, int rows, std::size_t bytes, uint8_t* dst) {
  // The destination has no gaps between rows, so its row step is the number of bytes copied, while
  // the source steps by the wider staged row.
  for (int r = 0; r < rows; ++r) std::memcpy(dst + bytes * r, staged + stagedRow * r, bytes);
}

// width, height and the chroma sizes describe the caller's arrays; rounded is only the width of
// the staging buffers.
struct Geometry {
  int width, height, rounded, chromaW, chromaH;
};

// Runs before outputs are allocated, so a bad size fails early. `name` is the argument blamed in
// the message: src for packed input, y for planar input.
Geometry GeometryFor(const PlanarConversion& c, int width, int height, const char* name) {
  if (c.layout.pairs && width % 2)
    throw py::value_error(std::string(name) + ": " + c.name + " takes an even width, got " + std::to_string(width));
  // The test follows roundTo, so it covers the RGB24, RGB32 and 4:2:2 layouts. The layouts rounded
  // to 2 accept a single row.
  if (c.layout.roundTo == 16 && height < 2)
    throw py::value_error(std::string(name) + ": " + c.name + " takes a height of at least 2");
  // Rounds up by integer division: width 17 with roundTo 16 gives 32 / 16 * 16 = 32, and width 16
  // gives 31 / 16 * 16 = 16.
  const int rounded = (width + c.layout.roundTo - 1) / c.layout.roundTo * c.layout.roundTo;
  // Chroma rounds up so that an odd last column or row keeps a sample: a 5x3 image has 3x2 chroma.
  return Geometry{width, height, rounded, (width + 1) / 2, (height + 1) / 2};
}

// Stages the packed input at the rounded width, converts into staged planes, then copies the
// visible part of each plane into the result arrays.
py::tuple ToPlanar(const PlanarConversion& c, const py::args& arrays, bool flip) {
  if (arrays.size() != 1) throw py::type_error(std::string(c.name) + " takes one packed array");
  const ArrayArg src = CheckArray(arrays[0], "src", c.layout.elementBytes, Shape{c.layout.ArrayShape(-1, -1)});
  const Geometry g = GeometryFor(c, src.cols(), src.rows(), "src");
  py::array y = NewArray({g.height, g.width}, 1), u = NewArray({g.chromaH, g.chromaW}, 1),
            v = NewArray({g.chromaH, g.chromaW}, 1);
  {
    WorkScope work;
    // A 4:2:2 pixel pair shares its chroma across 4 bytes, so padding must repeat the whole pair.
    // Repeating just the last 2 bytes would put the same chroma component in both chroma
    // positions.
    const int unit = c.layout.pairs ? 2 * c.layout.PixelBytes() : c.layout.PixelBytes();
    const int unitPixels = c.layout.pairs ? 2 : 1;
    // Counts are in units, not pixels: width 18 in YUY2 is 9 units padded to 16. The division is
    // exact because GeometryFor has refused odd widths for pairs.
    const std::vector<uint8_t> packed =
        Padded(src.data(), g.height, unit, g.width / unitPixels, g.rounded / unitPixels);
    const int uvStride = g.rounded / 2;
    std::vector<uint8_t> stagedY(static_cast<std::size_t>(g.rounded) * g.height),
        stagedU(static_cast<std::size_t>(uvStride) * g.chromaH), stagedV(stagedU.size());
    // The strides describe the rounded rows, but the width passed is the real one. The packed
    // stride is in bytes, hence the factor PixelBytes().
    c.toPlanar(packed.data(), g.rounded * c.layout.PixelBytes(), stagedY.data(), stagedU.data(), stagedV.data(), g.rounded,
               uvStride, g.width, g.height, flip ? 1 : 0);
    // Drops the padding columns, which must not reach the caller's arrays.
    Unpad(stagedY.data(), g.rounded, g.height, g.width, static_cast<uint8_t*>(y.mutable_data()));
    Unpad(stagedU.data(), uvStride, g.chromaH, g.chromaW, static_cast<uint8_t*>(u.mutable_data()));
    Unpad(stagedV.data(), uvStride, g.chromaH, g.chromaW, static_cast<uint8_t*>(v.mutable_data()));
  }
  return py::make_tuple(y, u, v);
}

// The mirror of ToPlanar: the three planes are padded, converted into a staged packed image and
// trimmed into the result. The y plane alone sets the size.
py::array ToPacked(const PlanarConversion& c, const py::args& arrays, bool flip) {
  if (arrays.size() != 3) throw py::type_error(std::string(c.name) + " takes three planes (y, u, v)");
  const ArrayArg y = CheckArray(arrays[0], "y", 1, Shape{{-1, -1}});
  const Geometry g = GeometryFor(c, y.cols(), y.rows(), "y");
  // The chroma planes must match the size derived from y exactly, since Padded reads chromaW *
  // chromaH bytes from each without further checks.
  const Shape chroma{{g.chromaH, g.chromaW}};
  const ArrayArg u = CheckArray(arrays[1], "u", 1, chroma), v = CheckArray(arrays[2], "v", 1, chroma);
  py::array out = NewArray(c.layout.ArrayShape(g.height, g.width), c.layout.elementBytes);
  uint8_t* dst = static_cast<uint8_t*>(out.mutable_data());
  {
    WorkScope work;
    const int uvStride = g.rounded / 2;
    // Width 17 in RGB24 pads luma from 17 to 32 and chroma from 9 to 16, so both cover the same
    // staged pixels.
    const std::vector<uint8_t> stagedY = Padded(y.data(), g.height, 1, g.width, g.rounded),
                               stagedU = Padded(u.data(), g.chromaH, 1, g.chromaW, uvStride),
                               stagedV = Padded(v.data(), g.chromaH, 1, g.chromaW, uvStride);
    const std::size_t row = static_cast<std::size_t>(g.rounded) * c.layout.PixelBytes();
    std::vector<uint8_t> packed(row * g.height);
    c.toPacked(packed.data(), static_cast<int32_t>(row), stagedY.data(), stagedU.data(), stagedV.data(), g.rounded, uvStride,
               g.width, g.height, flip ? 1 : 0);
    Unpad(packed.data(), row, g.height, static_cast<std::size_t>(g.width) * c.layout.PixelBytes(), dst);
  }
  return out;
}

// RGB555ToRGB32, RGB565ToRGB32, RGB24ToRGB32: rows without gaps, no rounding.
py::array ToRgb32(const std::string& name, const py::args& arrays, bool flip) {
  if (arrays.size() != 1) throw py::type_error(name + " takes one packed array");
  const bool words = name != "RGB24ToRGB32";
  // The two 16-bit functions have no flip parameter, so the request is refused instead of being
  // silently ignored.
  if (words && flip) throw py::value_error("flip: " + name + " has no flip");
  const ArrayArg src = CheckArray(arrays[0], "src", words ? 2 : 1,
                                  words ? Shape{{-1, -1}} : Shape{{-1, -1, 3}});
  py::array out = NewArray({src.rows(), src.cols(), 4}, 1);
  uint8_t* dst = static_cast<uint8_t*>(out.mutable_data());
  {
    WorkScope work;
    // Formed for every source but read only in the two 16-bit branches, where CheckArray was asked
    // for 2-byte elements.
    const auto* src16 = reinterpret_cast<const uint16_t*>(src.data());
    if (name == "RGB555ToRGB32") RGB555ToRGB32(src16, dst, src.cols(), src.rows());
    else if (name == "RGB565ToRGB32") RGB565ToRGB32(src16, dst, src.cols(), src.rows());
    else RGB24ToRGB32(src.data(), dst, src.cols(), src.rows(), flip ? 1 : 0);
  }
  return out;
}

// Both sides of each comparison are lowercased, so any letter case matches. The planar table is
// searched first, then the three RGB32 names.
py::object Convert(const std::string& function, const py::args& arrays, bool flip) {
  const std::string key = Lower(function);
  for (const PlanarConversion& c : kPlanarConversions) {
    if (key != Lower(c.name)) continue;
    if (c.toPlanar) return ToPlanar(c, arrays, flip);
    return ToPacked(c, arrays, flip);
  }
  // Hands on the table's spelling, not the caller's, because ToRgb32 compares names
  // case-sensitively.
  for (const char* name : kPackedToRgb32)
    if (key == Lower(name)) return ToRgb32(name, arrays, flip);
  throw py::value_error("function: unknown conversion '" + function + "' (see lumoconv2.CONVERSIONS)");
}

}  // namespace

void RegisterConvert(py::module_& m) {
  py::list names;
  // The published list comes from kConversionOrdinals, not from the tables Convert searches, so a
  // conversion added in one place must be added in the other.
  for (const ConversionOrdinal& c : kConversionOrdinals) names.append(c.name);
  m.attr("CONVERSIONS") = py::tuple(names);
  // The first parameter is a string, so a call that starts with an array or a tuple fails to match
  // here and pybind11 tries the next registered overload of convert.
  m.def("convert", &Convert, py::arg("function"), py::arg("flip") = false,
        R"(convert(function, *arrays, flip=False)

Runs one of the 21 conversion functions (names in CONVERSIONS, any letter case).
*ToYV12 take one packed array and return (y, u, v); YV12To* take y, u, v and
return the packed array. Packed layouts: RGB24 (H, W, 3) uint8 (B, G, R);
RGB32/ABGR/ARGB/RGBA (H, W, 4) uint8 in the byte order of their name (RGB32 is
B, G, R, A); RGB555/RGB565 (H, W) uint16; YUY2/UYVY (H, W, 2) uint8, even W.
Chroma planes are ((H + 1) // 2, (W + 1) // 2). RGB555ToRGB32, RGB565ToRGB32 and
RGB24ToRGB32 return (H, W, 4). BT.601 video range; flip reads or writes the
packed image bottom-up.)");
}

}  // namespace lumoconv2::python
