// Registration of each part of the _lumoconv2 extension module.
#ifndef LUMOCONV2_PYTHON_MODULE_H
#define LUMOCONV2_PYTHON_MODULE_H

#include <pybind11/pybind11.h>

namespace lumoconv2::python {

void RegisterConvert(pybind11::module_& m);
void RegisterConvertFrame(pybind11::module_& m);
void RegisterResize(pybind11::module_& m);
void RegisterDenoiser(pybind11::module_& m);
void RegisterOverlay(pybind11::module_& m);
void RegisterEffect(pybind11::module_& m);
void RegisterThreads(pybind11::module_& m);

}  // namespace lumoconv2::python

#endif
