// Argument checks for numpy arrays: every problem is a TypeError or ValueError
// naming the argument, raised before any pointer reaches the library.
#ifndef LUMOCONV2_PYTHON_ARRAY_ARGS_H
#define LUMOCONV2_PYTHON_ARRAY_ARGS_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumoconv2::python {

namespace py = pybind11;

// Expected shape; -1 accepts any extent (at least 1 unless zeroOk).
struct Shape {
  std::vector<py::ssize_t> dims;
  bool zeroOk = false;
};

// A checked array: C-contiguous, of the element type, of the shape.
struct ArrayArg {
  py::array array;
  std::vector<py::ssize_t> shape;
  uint8_t* data() const { return static_cast<uint8_t*>(const_cast<void*>(array.data())); }
  int rows() const { return static_cast<int>(shape[0]); }
  int cols() const { return static_cast<int>(shape[1]); }
};

// elementBytes: 1 for uint8, 2 for uint16 (native byte order).
ArrayArg CheckArray(const py::handle& obj, const char* name, int elementBytes, const Shape& shape,
                    bool writable = false);

// The `out` argument of an in-place capable call: None gives a fresh copy of
// `src`; otherwise an array of src's shape and type that receives src's bytes
// (nothing is copied when it is src itself).
ArrayArg OutputFor(const ArrayArg& src, const py::object& out, const char* name = "out");

// A new C-contiguous array of the shape; elementBytes as for CheckArray.
py::array NewArray(const std::vector<py::ssize_t>& shape, int elementBytes);

std::string ShapeText(const std::vector<py::ssize_t>& shape);

}  // namespace lumoconv2::python

#endif
