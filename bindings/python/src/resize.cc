// lumoconv2.resize: packed RGB24/RGB32 frames through CCovRGBYV12Resize and
// 4:2:0 planes through CYV12PlaneResize.
#include <cstring>
#include <string>
#include <vector>

#include "array_args.h"
#include "lumoconv2/cov_rgb_yv12_resize.h"
#include "lumoconv2/yv12_plane_resize.h"
#include "python_module.h"
#include "work_scope.h"

namespace lumoconv2::python {

namespace {

// Packs the three planes into one contiguous Y, U, V buffer, because ResizeFrame takes a single
// source and a single destination pointer, then splits its result into three new arrays. Arguments
// are checked and arrays created first, while the GIL is still held.
py::tuple ResizePlanes(const py::sequence& planes, int width, int height) {
  if (planes.size() != 3) throw py::value_error("src: expected an array or the planes (y, u, v)");
  const ArrayArg y = CheckArray(planes[0], "y", 1, Shape{{-1, -1}});
  const int sw = y.cols(), sh = y.rows();
  // Even sides make a quarter of the luma size exactly one chroma plane: 6x4 gives 24 luma bytes
  // and 3x2 = 6 bytes each for U and V.
  if (sw % 2 || sh % 2) throw py::value_error("y: planar frames need an even size, got " + ShapeText(y.shape));
  const Shape chroma{{sh / 2, sw / 2}};
  const ArrayArg u = CheckArray(planes[1], "u", 1, chroma), v = CheckArray(planes[2], "v", 1, chroma);
  if (width <= 0 || height <= 0 || width % 2 || height % 2 || width > 2000 || height > 1500)
    throw py::value_error("width, height: planar output takes even sizes up to 2000x1500, got " +
                          std::to_string(width) + "x" + std::to_string(height));
  py::array oy = NewArray({height, width}, 1), ou = NewArray({height / 2, width / 2}, 1),
            ov = NewArray({height / 2, width / 2}, 1);
  // Declared outside the block so that a refusal is reported only after WorkScope has ended and
  // the GIL is held again.
  int ok = 0;
  {
    WorkScope work;
    const std::size_t luma = static_cast<std::size_t>(sw) * sh, quarter = luma / 4;
    std::vector<uint8_t> src(luma + 2 * quarter);
    std::memcpy(src.data(), y.data(), luma);
    std::memcpy(src.data() + luma, u.data(), quarter);
    std::memcpy(src.data() + luma + quarter, v.data(), quarter);
    // The output has the same layout: U starts at dLuma and V at dLuma + dQuarter.
    const std::size_t dLuma = static_cast<std::size_t>(width) * height, dQuarter = dLuma / 4;
    std::vector<uint8_t> dst(dLuma + 2 * dQuarter);
    CYV12PlaneResize resizer;
    ok = resizer.ResizeFrame(src.data(), sw, sh, dst.data(), width, height);
    if (ok) {
      std::memcpy(oy.mutable_data(), dst.data(), dLuma);
      std::memcpy(ou.mutable_data(), dst.data() + dLuma, dQuarter);
      std::memcpy(ov.mutable_data(), dst.data() + dLuma + dQuarter, dQuarter);
    }
  }
  if (!ok) throw py::value_error("src: the planar resizer refused the frame");
  return py::make_tuple(oy, ou, ov);
}

py::array ResizePacked(const py::handle& obj, int width, int height) {
  const ArrayArg src = CheckArray(obj, "src", 1, Shape{{-1, -1, -1}});
  const int channels = static_cast<int>(src.shape[2]);
  if (channels != 3 && channels != 4)
    throw py::value_error("src must have shape (H, W, 3) or (H, W, 4), got " + ShapeText(src.shape));
  const int sw = src.cols(), sh = src.rows();
  if (sw < 4 || sh < 4) throw py::value_error("src: packed frames must be at least 4x4");
  // Clearing the low two bits rounds down to a multiple of 4: 10 becomes 8, and 3 becomes 0, which
  // is rejected below. Negative sizes need their own test, since -1 becomes -4 rather than 0.
  const int dw = width & ~3, dh = height & ~3;
  if (width <= 0 || height <= 0 || dw == 0 || dh == 0)
    throw py::value_error("width, height: packed output must be at least 4x4 (sizes are taken in multiples of 4)");
  // With dw a multiple of 4, a row of 3-byte pixels is also a multiple of 4 bytes (8 * 3 = 24), so
  // the output needs no padding and is written straight into the array.
  py::array out = NewArray({dh, dw, channels}, 1);
  uint8_t* dst = static_cast<uint8_t*>(out.mutable_data());
  int ok = 0;
  {
    WorkScope work;
    // RGB24 rows are read 4-byte aligned.
    const std::size_t row = static_cast<std::size_t>(sw) * channels, aligned = (row + 3) & ~std::size_t{3};
    std::vector<uint8_t> staged;
    const uint8_t* in = src.data();
    // Only 3-channel rows can need staging: 5 pixels take 15 bytes and are padded to 16, while
    // 4-channel rows are already aligned and are read in place.
    if (aligned != row) {
      staged.assign(aligned * sh, 0);
      for (int r = 0; r < sh; ++r) std::memcpy(staged.data() + aligned * r, in + row * r, row);
      in = staged.data();
    }
    const uint32_t format = channels == 3 ? 0 : 1;
    // Both headers carry the same format, so the channel count is unchanged.
    const _VIFHead srcHead{format, sw, sh}, dstHead{format, dw, dh};
    CCovRGBYV12Resize resizer;
    // Convert runs only if Init accepted both headers.
    ok = resizer.Init(&srcHead, &dstHead, 0) && resizer.Convert(in, dst);
  }
  if (!ok) throw py::value_error("src: the resizer refused the frame");
  return out;
}

py::object Resize(const py::object& src, int width, int height) {
  // Arrays are tested first because a numpy array also passes the sequence check and would be
  // taken for a tuple of planes. Strings are sequences too, hence their exclusion below.
  if (py::isinstance<py::array>(src)) return ResizePacked(src, width, height);
  if (py::isinstance<py::sequence>(src) && !py::isinstance<py::str>(src))
    return ResizePlanes(py::reinterpret_borrow<py::sequence>(src), width, height);
  throw py::type_error("src must be a numpy array or a (y, u, v) tuple of arrays");
}

}  // namespace

void RegisterResize(py::module_& m) {
  // No argument has a default, so callers must give all three, by position or keyword.
  m.def("resize", &Resize, py::arg("src"), py::arg("width"), py::arg("height"),
        R"(resize(src, width, height)

src is a packed (H, W, 3) or (H, W, 4) uint8 frame, resized with the two-tap
6-bit scaler (output sizes rounded down to multiples of 4), or a tuple of 4:2:0
planes (y, u, v) with chroma (H // 2, W // 2), resized bilinearly, corner
aligned, to an even size up to 2000x1500. Returns the same kind of value.)");
}

}  // namespace lumoconv2::python
