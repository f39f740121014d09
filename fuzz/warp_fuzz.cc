// The warps on random frame sizes, several frames per object, with objects
// moved into others (and the emptied ones used again) between frames: no
// access outside the frame, and the in-place result equals copying the frame
// and gathering it through the warp's own table.
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "lumoconv2/warp.h"

namespace {

template <class Warp>
class Exposed : public Warp {
 public:
  const uint32_t* table() const { return this->m_pMapping; }
};

template <class Warp>
void CheckFrame(Exposed<Warp>& warp, FuzzInput& in) {
  int w = 0, h = 0;
  in.Size(-1, 400, 400, 1 << 16, &w, &h);
  const std::size_t n = w > 0 && h > 0 ? static_cast<std::size_t>(w) * h : 0;
  std::vector<uint32_t> frame(n);
  in.Fill(reinterpret_cast<uint8_t*>(frame.data()), n * 4);
  const std::vector<uint32_t> input = frame;
  warp.DoFilter(n ? frame.data() : nullptr, w, h, nullptr);
  if (w < 2 || h < 2) {
    if (frame != input) __builtin_trap();
    return;
  }
  const uint32_t* map = warp.table();
  if (!map) __builtin_trap();
  for (std::size_t i = 0; i < n; ++i)
    if (map[i] >= n || frame[i] != input[map[i]]) __builtin_trap();
}

template <class Warp>
void Check(FuzzInput& in) {
  Exposed<Warp> a, b;
  for (int f = 0; f < 4; ++f) {
    switch (in.Byte() % 4) {
      case 0: {  // a's tables move into a new object, a starts empty
        Exposed<Warp> moved(std::move(a));
        if (a.table()) __builtin_trap();
        CheckFrame(moved, in);
        break;
      }
      case 1:  // b releases its own tables and takes a's
        b = std::move(a);
        if (a.table()) __builtin_trap();
        CheckFrame(b, in);
        break;
      default: break;
    }
    CheckFrame(a, in);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  FuzzSetup setup(in);
  switch (in.Byte() % 3) {
    case 0: Check<CFishEyeObject>(in); break;
    case 1: Check<CPinchObject>(in); break;
    default: Check<CDragObject>(in); break;
  }
  return 0;
}
