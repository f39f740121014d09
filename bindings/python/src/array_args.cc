/*
 * Turns Python objects into arrays whose raw pointer can be handed on, and makes the output array
 * of calls that can work in place. CheckArray tests type, dtype, shape, size, layout and write
 * access in that order, and throws at the first mismatch. OutputFor runs a caller's array through
 * the same checks, then fills it with the source bytes, so the caller can go on working on the
 * output alone.
 */
#include "array_args.h"

#include <cstring>

namespace lumoconv2::python {

// Negative extents print as H, W or C by position, so {-1, -1, 4} gives "(H, W, 4)". A single
// extent gets Python's tuple comma, as in "(5,)".
std::string ShapeText(const std::vector<py::ssize_t>& shape) {
  std::string text = "(";
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (i) text += ", ";
    text += shape[i] < 0 ? std::string(i == 0 ? "H" : i == 1 ? "W" : "C") : std::to_string(shape[i]);
  }
  return text + (shape.size() == 1 ? ",)" : ")");
}

namespace {

py::dtype DtypeOf(int elementBytes) {
  return elementBytes == 2 ? py::dtype::of<uint16_t>() : py::dtype::of<uint8_t>();
}

}  // namespace

ArrayArg CheckArray(const py::handle& obj, const char* name, int elementBytes, const Shape& shape,
                    bool writable) {
  const std::string n = name;
  if (!py::isinstance<py::array>(obj))
    throw py::type_error(n + " must be a numpy array, got " + std::string(py::str(obj.get_type().attr("__name__"))));
  ArrayArg arg;
  arg.array = py::reinterpret_borrow<py::array>(obj);
  const py::dtype want = DtypeOf(elementBytes);
  if (!arg.array.dtype().equal(want))
    throw py::type_error(n + " must have dtype " + std::string(py::str(py::object(want))) + ", got " +
                         std::string(py::str(py::object(arg.array.dtype()))));
  arg.shape.assign(arg.array.shape(), arg.array.shape() + arg.array.ndim());
  // A wrong number of dimensions skips the loop, which keeps the index within shape.dims.
  bool fits = arg.shape.size() == shape.dims.size();
  for (std::size_t i = 0; fits && i < arg.shape.size(); ++i) {
    if (shape.dims[i] >= 0) fits = arg.shape[i] == shape.dims[i];
    else fits = arg.shape[i] > 0 || (shape.zeroOk && arg.shape[i] == 0);
  }
  if (!fits)
    throw py::value_error(n + " must have shape " + ShapeText(shape.dims) + ", got " + ShapeText(arg.shape));
  // Row byte counts and extents stay well inside the library's 32-bit sizes.
  py::ssize_t rowBytes = arg.array.itemsize();
  // This is the size of one step along the first axis: 1920 columns of 4 uint8 channels make 7680
  // bytes.
  for (std::size_t i = 1; i < arg.shape.size(); ++i) rowBytes *= arg.shape[i];
  if (arg.shape[0] > (1 << 30) || rowBytes > (1 << 30)) throw py::value_error(n + " is too large");
  // ArrayArg carries no strides, so code using data() must be able to assume packed rows.
  if (!(arg.array.flags() & py::array::c_style))
    throw py::value_error(n + " must be C-contiguous (numpy.ascontiguousarray makes a copy that is)");
  if (writable && !arg.array.writeable()) throw py::value_error(n + " is read-only");
  return arg;
}

py::array NewArray(const std::vector<py::ssize_t>& shape, int elementBytes) {
  return py::array(DtypeOf(elementBytes), shape);
}

ArrayArg OutputFor(const ArrayArg& src, const py::object& out, const char* name) {
  ArrayArg dst;
  if (out.is_none()) {
    dst.array = NewArray(src.shape, static_cast<int>(src.array.itemsize()));
    dst.shape = src.shape;
  } else {
    // src.shape holds real extents and no -1, so out must match each one exactly, zero included.
    dst = CheckArray(out, name, static_cast<int>(src.array.itemsize()), Shape{src.shape, true}, true);
    if (dst.data() == src.data()) return dst;
  }
  // out may be a view that partly overlaps src, which memcpy would not allow.
  std::memmove(dst.data(), src.data(), static_cast<std::size_t>(src.array.nbytes()));
  return dst;
}

}  // namespace lumoconv2::python
