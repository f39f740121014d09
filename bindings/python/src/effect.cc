// lumoconv2.Effect and lumoconv2.looks: the tool's named looks on numpy frames.
#include <mutex>
#include <string>
#include <vector>

#include "array_args.h"
#include "effect_registry.h"
#include "effect_session.h"
#include "image.h"
#include "python_module.h"
#include "work_scope.h"

namespace lumoconv2::python {

namespace {

class Effect {
 public:
  Effect(const std::string& look, const std::string& variant, const py::object& masks, bool keepAlpha)
      : look_(look), variant_(variant), keepAlpha_(keepAlpha) {
    // The qualified name is needed: inside this class, plain Effect means the Python wrapper, not
    // the registry entry.
    const lumoconv::Effect* effect = lumoconv::FindEffect(look);
    // A look that is registered but not available gets the same error as an unknown one, which
    // agrees with looks() listing available effects only.
    if (!effect || !lumoconv::IsTypeAvailable(effect->type))
      throw py::value_error("look: unknown look '" + look + "' (see lumoconv2.looks())");
    std::string error;
    CpuFeatureFlags flags = 0;
    if (!bindings::ParseVariant(variant, &flags, &error)) throw py::value_error("variant: " + error);
    std::vector<lumoconv::Image> images;
    // None leaves `images` empty, and Configure receives the empty list as the request for
    // generated masks.
    if (!masks.is_none()) {
      // A stacked (N, H, W, 4) numpy array also passes this test; its items are then checked one
      // by one like those of a list.
      if (!py::isinstance<py::sequence>(masks)) throw py::type_error("masks must be a sequence of arrays or None");
      const py::sequence list = py::reinterpret_borrow<py::sequence>(masks);
      for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string name = "masks[" + std::to_string(i) + "]";
        const ArrayArg a = CheckArray(list[i], name.c_str(), 1, Shape{{-1, -1, 4}});
        lumoconv::Image image(a.cols(), a.rows());
        // The byte count comes from the new image, so the image must be built with this array's
        // own columns and rows. The pixels are copied, so later changes to the caller's mask have
        // no effect.
        std::copy(a.data(), a.data() + image.bgra.size(), image.bgra.begin());
        images.push_back(std::move(image));
      }
      // An empty list would otherwise look the same as None to Configure and silently select the
      // generated masks.
      if (images.empty()) throw py::value_error("masks: give None for the generated masks, not an empty list");
    }
    // Last step of construction: if it fails, the exception means no Python object exists, so the
    // other methods can rely on a configured session.
    if (!session_.Configure(look, flags, std::move(images), &error)) throw py::value_error("masks: " + error);
  }

  py::array Apply(const py::handle& frameArg, const py::object& out) {
    const ArrayArg frame = CheckArray(frameArg, "frame", 1, Shape{{-1, -1, 4}});
    // The session is given only dst and works in place, so OutputFor has to deliver an array that
    // already holds the frame's pixels.
    const ArrayArg dst = OutputFor(frame, out);
    std::string error;
    bool ok = false;
    {
      WorkScope work;
      // Calls on one Effect run one after another, since they share the session; separate Effect
      // objects have separate locks.
      std::lock_guard<std::mutex> lock(mutex_);
      ok = session_.Apply(dst.data(), dst.cols(), dst.rows(), keepAlpha_, &error);
    }
    if (!ok) throw py::value_error("frame: " + error);
    return dst.array;
  }

  const std::string& look() const { return look_; }
  const std::string& variant() const { return variant_; }
  // effect() is dereferenced without a null test because the constructor throws unless Configure
  // succeeded.
  int maskCount() const { return lumoconv::MaskCountOf(session_.effect()->type); }

 private:
  // Guards session_ during Apply. The look, variant and alpha setting are not changed after
  // construction, so they are read without it.
  std::mutex mutex_;
  std::string look_, variant_;
  bool keepAlpha_;
  bindings::EffectSession session_;
};

py::list Looks() {
  py::list list;
  for (const lumoconv::Effect& e : lumoconv::AvailableEffects())
    list.append(py::make_tuple(e.name, static_cast<int>(e.type), lumoconv::MaskCountOf(e.type), e.summary));
  return list;
}

}  // namespace

void RegisterEffect(py::module_& m) {
  m.def("looks", &Looks, "The looks as (name, type, mask count, summary) tuples, by type.");
  // Splitting the joined names with Python's own str.split makes VARIANTS a list, where
  // CONVERSIONS and FORMATS are tuples.
  m.attr("VARIANTS") = py::str(bindings::VariantNames()).attr("split")("|");
  py::class_<Effect>(m, "Effect", R"(Effect(look, variant="auto", masks=None, keep_alpha=False)

One of the looks (lumoconv2.looks()) on (H, W, 4) uint8 frames, bytes B, G, R, A.
variant picks the kernel variant (auto: what this processor selects); masks
are the look's mask images ((H, W, 4) uint8, all one size, at least 64x64),
or None for the generated masks, made for each frame size. The kernels treat
the alpha byte as a fourth channel; keep_alpha puts the frame's alpha back.)")
      .def(py::init<const std::string&, const std::string&, const py::object&, bool>(), py::arg("look"),
           py::arg("variant") = "auto", py::arg("masks") = py::none(), py::arg("keep_alpha") = false)
      .def("apply", &Effect::Apply, py::arg("frame"), py::arg("out") = py::none(),
           "Applies the look; returns a new array, or `out` (frame itself for in place).")
      .def_property_readonly("look", &Effect::look)
      .def_property_readonly("variant", &Effect::variant)
      .def_property_readonly("mask_count", &Effect::maskCount);
}

}  // namespace lumoconv2::python
