/*
 * Converts a set of equally sized overlays to the compositor's pixel layout, hands them to mgr_
 * and draws over frames at a given stream time. Load must succeed before Composite will draw. The
 * clock callback takes no argument, so Composite passes the time through a thread-local value, set
 * on the calling thread just before DoFilter.
 */
#include "overlay_compositor.h"

namespace lumoconv2::bindings {

namespace {

// The compositor reads its clock through a plain function: the time of the
// frame being drawn, per thread, so compositors on different threads keep
// their own stream time.
thread_local uint32_t t_streamMs = 0;
uint32_t StreamTicks() { return t_streamMs; }

// The compositor's layout: premultiplied alpha, rows in the opposite order to the frame's.
std::vector<uint8_t> CompositorPixels(const lumoconv::Image& image, bool premultiplied) {
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  std::vector<uint8_t> out(image.bgra.size());
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* src = image.bgra.data() + static_cast<std::size_t>(y) * row;
    // Reverses the row order: in a 720-row image, row 0 goes to row 719.
    uint8_t* dst = out.data() + static_cast<std::size_t>(image.height - 1 - y) * row;
    for (std::size_t i = 0; i < row; i += 4) {
      const unsigned a = src[i + 3];
      // Adding 127 before the division rounds to nearest: 200 at alpha 127 gives 25,527 / 255 =
      // 100, where plain truncation would give 99. The product is at most 65,025, so it cannot
      // overflow.
      for (int c = 0; c < 3; ++c)
        dst[i + c] = premultiplied ? src[i + c] : static_cast<uint8_t>((src[i + c] * a + 127) / 255);
      dst[i + 3] = static_cast<uint8_t>(a);
    }
  }
  return out;
}

}  // namespace

OverlayCompositor::OverlayCompositor() : mgr_(&StreamTicks) {}

bool OverlayCompositor::Load(const std::vector<lumoconv::Image>& overlays, bool premultiplied,
                             int periodMs, std::string* error) {
  // Cleared first, so each early return below leaves Composite refusing to draw, even if an
  // earlier set had loaded.
  loaded_ = false;
  if (overlays.empty()) {
    *error = "no overlay given";
    return false;
  }
  const int w = overlays[0].width, h = overlays[0].height;
  std::vector<std::vector<uint8_t>> pixels;
  for (const lumoconv::Image& image : overlays) {
    if (image.width != w || image.height != h) {
      *error = "overlays differ in size (" + std::to_string(image.width) + "x" + std::to_string(image.height) +
               " after " + std::to_string(w) + "x" + std::to_string(h) + ")";
      return false;
    }
    pixels.push_back(CompositorPixels(image, premultiplied));
  }
  if (w < 16 || h < 16) {
    *error = "overlays of " + std::to_string(w) + "x" + std::to_string(h) + " are smaller than 16x16";
    return false;
  }
  // Created at full size, so the records do not move while their addresses are collected in
  // `list`.
  std::vector<tagBITMAP> records(pixels.size(), tagBITMAP{});
  std::vector<tagBITMAP*> list;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    records[i].bmWidth = w;
    records[i].bmHeight = h;
    records[i].bmWidthBytes = w * 4;
    records[i].bmPlanes = 1;
    records[i].bmBitsPixel = 32;
    records[i].bmBits = pixels[i].data();
    list.push_back(&records[i]);
  }
  t_streamMs = 0;  // the animation starts at stream time 0
  if (!mgr_.Initial(&list, periodMs, w, h)) {
    *error = "the compositor refused the overlays";
    return false;
  }
  width_ = w;
  height_ = h;
  loaded_ = true;
  return true;
}

bool OverlayCompositor::Composite(uint8_t* bgra, int width, int height, uint32_t timeMs) {
  if (!loaded_) return false;
  t_streamMs = timeMs;
  return mgr_.DoFilter(bgra, width, height);
}

}  // namespace lumoconv2::bindings
