// CVideoBgMgr driven by stream time instead of the wall clock, with overlays
// given as top-down BGRA images (straight or premultiplied alpha).
#ifndef LUMOCONV2_BINDINGS_OVERLAY_COMPOSITOR_H
#define LUMOCONV2_BINDINGS_OVERLAY_COMPOSITOR_H

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"
#include "lumoconv2/video_bg_mgr.h"

namespace lumoconv2::bindings {

class OverlayCompositor {
 public:
  OverlayCompositor();

  // Takes the overlay set (all one size, at least 16 x 16) shown `periodMs`
  // each, starting at time 0. On failure returns false with a message and
  // composites nothing.
  bool Load(const std::vector<lumoconv::Image>& overlays, bool premultiplied, int periodMs,
            std::string* error);
  // Lays the overlay due at `timeMs` over a packed BGRA frame, fitted to its
  // size. False when nothing is loaded or the overlay cannot be fitted.
  bool Composite(uint8_t* bgra, int width, int height, uint32_t timeMs);

  bool loaded() const { return loaded_; }
  int overlayWidth() const { return width_; }
  int overlayHeight() const { return height_; }

 private:
  CVideoBgMgr mgr_;
  bool loaded_ = false;
  int width_ = 0, height_ = 0;
};

}  // namespace lumoconv2::bindings

#endif
