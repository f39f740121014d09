// lumoconv2.Denoiser: CVideoFilter over a stream of 4:2:0 planes.
#include <cstring>
#include <mutex>
#include <string>

#include "array_args.h"
#include "denoise_pipeline.h"
#include "python_module.h"
#include "work_scope.h"

namespace lumoconv2::python {

namespace {

// "auto" or -1: estimated from the stream; 0: the fixed-threshold filter; up to 100 levels.
float StrengthOf(const py::object& value) {
  // Strings are handled first, and only the exact text "auto" is accepted; a number written as
  // text is refused.
  if (py::isinstance<py::str>(value)) {
    if (value.cast<std::string>() == "auto") return LC2_STRENGTH_AUTO;
    throw py::value_error("strength: expected \"auto\" or a noise level from 0 to 100");
  }
  // Python's bool is a subclass of int, so True passes this test and means strength 1.
  if (!py::isinstance<py::int_>(value) && !py::isinstance<py::float_>(value))
    throw py::type_error("strength must be a number or \"auto\"");
  const double sigma = value.cast<double>();
  // The automatic value lies outside the range below, so it has to be let through before that
  // test.
  if (sigma == LC2_STRENGTH_AUTO) return LC2_STRENGTH_AUTO;
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  if (!(sigma >= 0.0 && sigma <= 100.0))
    throw py::value_error("strength: expected \"auto\" (or -1) or a noise level from 0 to 100");
  return static_cast<float>(sigma);
}

// Wraps one stream with its held frame and history. Calls take the mutex after WorkScope begins
// and release it before the scope ends, so a thread waits for its turn inside the scope; new
// methods should keep that order.
class Denoiser {
 public:
  Denoiser(bool temporal, bool spatial, bool motion, const py::object& strength)
      : stream_(lumoconv::DenoiseOptions{temporal, spatial, motion, StrengthOf(strength)}) {}

  // Packs the planes into one buffer that serves as input and output: the stream reads the new
  // frame from it and writes the finished one over it.
  py::object Push(const py::handle& yArg, const py::handle& uArg, const py::handle& vArg) {
    const ArrayArg y = CheckArray(yArg, "y", 1, Shape{{-1, -1}});
    const int w = y.cols(), h = y.rows();
    // Chroma rounds down here, unlike in the convert functions: a 5x5 frame takes 2x2 planes.
    const Shape chroma{{h / 2, w / 2}, true};
    const ArrayArg u = CheckArray(uArg, "u", 1, chroma), v = CheckArray(vArg, "v", 1, chroma);
    std::vector<uint8_t> frame(lumoconv::DenoisePipeline::FrameBytes(w, h));
    bool out = false;
    int heldW = 0, heldH = 0;
    {
      WorkScope work;
      // Copying needs no lock, as it touches only this call's arrays and buffer.
      Pack(y, u, v, w, h, frame.data());
      std::lock_guard<std::mutex> lock(mutex_);
      // A held frame must be finished at its own size, so a new size is refused while one is
      // pending and the stream is left untouched. The test is made under the lock, because another
      // thread could push between the test and the call.
      if (stream_.HasPending() && (w != stream_.width() || h != stream_.height())) {
        // The held size is copied while the lock is held, for use in the message after it is
        // released.
        heldW = stream_.width();
        heldH = stream_.height();
      } else {
        out = stream_.Push(frame.data(), w, h);
      }
    }
    // A nonzero heldW doubles as the sign that the frame was refused.
    if (heldW)
      throw py::value_error("y: frame size changed from " + std::to_string(heldW) + "x" + std::to_string(heldH) +
                            " to " + std::to_string(w) + "x" + std::to_string(h) + "; call flush() first");
    if (!out) return py::none();
    // The returned frame may be the previous one, but it has this frame's size, because a change
    // of size with a frame pending was refused above.
    return Planes(frame, w, h);
  }

  py::object Flush() {
    std::vector<uint8_t> frame;
    bool out = false;
    int w = 0, h = 0;
    {
      WorkScope work;
      std::lock_guard<std::mutex> lock(mutex_);
      // Size and flush belong under one lock: a push between them could change the frame size and
      // leave the buffer too small.
      w = stream_.width();
      h = stream_.height();
      frame.resize(lumoconv::DenoisePipeline::FrameBytes(w, h));
      out = stream_.Flush(frame.data());
    }
    if (!out) return py::none();
    return Planes(frame, w, h);
  }

  void Reset() {
    WorkScope work;
    std::lock_guard<std::mutex> lock(mutex_);
    stream_.Restart();
  }

 private:
  // Lays out y, u and v in the stream's frame format, with plane index 0 for u and 1 for v. Planes
  // reads the same offsets, so the two must change together.
  static void Pack(const ArrayArg& y, const ArrayArg& u, const ArrayArg& v, int w, int h, uint8_t* frame) {
    const std::size_t chroma = static_cast<std::size_t>(w / 2) * (h / 2);
    std::memcpy(frame, y.data(), static_cast<std::size_t>(w) * h);
    std::memcpy(frame + lumoconv::DenoisePipeline::ChromaOffset(w, h, 0), u.data(), chroma);
    std::memcpy(frame + lumoconv::DenoisePipeline::ChromaOffset(w, h, 1), v.data(), chroma);
  }

  static py::tuple Planes(const std::vector<uint8_t>& frame, int w, int h) {
    // Allocates new arrays on each call, so returned planes do not share memory with the work
    // buffer.
    py::array y = NewArray({h, w}, 1), u = NewArray({h / 2, w / 2}, 1), v = NewArray({h / 2, w / 2}, 1);
    const std::size_t chroma = static_cast<std::size_t>(w / 2) * (h / 2);
    std::memcpy(y.mutable_data(), frame.data(), static_cast<std::size_t>(w) * h);
    std::memcpy(u.mutable_data(), frame.data() + lumoconv::DenoisePipeline::ChromaOffset(w, h, 0), chroma);
    std::memcpy(v.mutable_data(), frame.data() + lumoconv::DenoisePipeline::ChromaOffset(w, h, 1), chroma);
    return py::make_tuple(y, u, v);
  }

  std::mutex mutex_;  // one call at a time when threads share the object
  lumoconv::DenoisePipeline stream_;
};

}  // namespace

void RegisterDenoiser(py::module_& m) {
  py::class_<Denoiser>(m, "Denoiser", R"(Denoiser(temporal=True, spatial=True, motion_search=True, strength=0.0)

Denoises a stream of 4:2:0 frames given as planes: y (H, W) and u, v
(H // 2, W // 2), uint8. The spatial filter runs on each frame, then the
motion-compensated temporal filter, which returns each frame one push late.
strength is the noise level to remove (standard deviation in 8-bit levels,
up to 100); 0 runs the fixed-threshold filter, "auto" (or -1) estimates it.)")
      .def(py::init<bool, bool, bool, const py::object&>(), py::arg("temporal") = true, py::arg("spatial") = true,
           py::arg("motion_search") = true, py::arg("strength") = 0.0)
      .def("push", &Denoiser::Push, py::arg("y"), py::arg("u"), py::arg("v"),
           "Filters one frame; returns the filtered planes (y, u, v) of the frame pushed\n"
           "before it (of this one without the temporal filter), or None for the first.")
      .def("flush", &Denoiser::Flush,
           "Returns the held-back last frame, filtered against a repeat of itself, or None;\n"
           "the next push starts a new history.")
      .def("reset", &Denoiser::Reset, "Drops the held frame and the history (after a seek or a cut).");
}

}  // namespace lumoconv2::python
