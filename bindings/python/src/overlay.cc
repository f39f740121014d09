// lumoconv2.Overlay: CVideoBgMgr clocked by the caller's time stamps.
#include <mutex>
#include <string>
#include <vector>

#include "array_args.h"
#include "image.h"
#include "overlay_compositor.h"
#include "python_module.h"
#include "work_scope.h"

namespace lumoconv2::python {

namespace {

// Holds loaded overlay images and composites the one due at the time passed in. Time comes from
// the caller, so the same time stamp can be asked for again, for instance when a frame is rendered
// twice.
class Overlay {
 public:
  Overlay(const py::sequence& overlays, int periodMs, bool premultiplied) {
    std::vector<lumoconv::Image> images;
    for (std::size_t i = 0; i < overlays.size(); ++i) {
      const std::string name = "overlays[" + std::to_string(i) + "]";
      const ArrayArg a = CheckArray(overlays[i], name.c_str(), 1, Shape{{-1, -1, 4}});
      lumoconv::Image image(a.cols(), a.rows());
      image.hasAlpha = true;
      // Copies the pixels, so the caller may change or free the overlay arrays afterwards.
      std::copy(a.data(), a.data() + image.bgra.size(), image.bgra.begin());
      images.push_back(std::move(image));
    }
    std::string error;
    // Sizes and the number of images are not compared here; an empty sequence reaches Load as an
    // empty list, and a refusal comes back as its error text.
    if (!compositor_.Load(images, premultiplied, periodMs, &error)) throw py::value_error("overlays: " + error);
  }

  py::array Apply(const py::handle& frameArg, const py::int_& timeMs, const py::object& out) {
    const ArrayArg frame = CheckArray(frameArg, "frame", 1, Shape{{-1, -1, 4}});
    // Milliseconds wrap at 32 bits like the compositor's clock.
    const unsigned long long wide = PyLong_AsUnsignedLongLongMask(timeMs.ptr());
    // All bits set is both the error value and the valid result for time_ms = -1, so the Python
    // error state has to be asked as well.
    if (wide == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw py::error_already_set();
    // As the compositor draws onto dst alone, the frame's pixels must already be in it; passing
    // the frame as `out` draws on it directly.
    const ArrayArg dst = OutputFor(frame, out);
    bool ok = false;
    {
      WorkScope work;
      std::lock_guard<std::mutex> lock(mutex_);
      // The cast keeps the low 32 bits: 4294967297 becomes 1 and -1 becomes 4294967295.
      ok = compositor_.Composite(dst.data(), dst.cols(), dst.rows(), static_cast<uint32_t>(wide));
    }
    if (!ok) throw py::value_error("frame: the overlays cannot be fitted to " + ShapeText(frame.shape));
    return dst.array;
  }

 private:
  // Lets threads share one Overlay by running its composites one at a time.
  std::mutex mutex_;
  bindings::OverlayCompositor compositor_;
};

}  // namespace

void RegisterOverlay(py::module_& m) {
  py::class_<Overlay>(m, "Overlay", R"(Overlay(overlays, period_ms, premultiplied=False)

An animated overlay: each of `overlays` ((H, W, 4) uint8 B, G, R, A, rows top
down, all one size, at least 16x16) is shown for period_ms milliseconds in
turn (period_ms <= 0: always the first), scaled to the frame.)")
      .def(py::init<const py::sequence&, int, bool>(), py::arg("overlays"), py::arg("period_ms"),
           py::arg("premultiplied") = false)
      .def("apply", &Overlay::Apply, py::arg("frame"), py::arg("time_ms"), py::arg("out") = py::none(),
           "Composites the overlay due at time_ms (stream time, not the wall clock) over\n"
           "an (H, W, 4) uint8 frame; returns a new array, or `out` (frame itself for in place).");
}

}  // namespace lumoconv2::python
