// The _lumoconv2 extension module behind the lumoconv2 package.
#include <pybind11/pybind11.h>

#include "lumoconv2/library_version.h"
#include "python_module.h"

PYBIND11_MODULE(_lumoconv2, m) {
  m.doc() = "LumoConv2 frame operations on numpy arrays";
  m.attr("__version__") = LumoConv2VersionString();
  lumoconv2::python::RegisterConvert(m);
  lumoconv2::python::RegisterConvertFrame(m);  // an overload of convert: arrays first
  lumoconv2::python::RegisterResize(m);
  lumoconv2::python::RegisterDenoiser(m);
  lumoconv2::python::RegisterOverlay(m);
  lumoconv2::python::RegisterEffect(m);
  lumoconv2::python::RegisterThreads(m);
}
