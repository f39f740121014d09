/*
 * Drives one CVideoFilter and keeps a copy of the newest input so the end of a stream can be drawn
 * out. Push filters and records a frame, Flush replays the record, and both rely on Restart to
 * clear the history.
 */
#include "denoise_pipeline.h"

#include <cstring>

namespace lumoconv {

DenoisePipeline::DenoisePipeline(const DenoiseOptions& options)
    : options_(options), filter_(1, options.motion ? 0 : 1) {
  filter_.SetStrength(options.strength);
}

std::size_t DenoisePipeline::FrameBytes(int width, int height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3 / 2;
}

// For 640x360 the planes start at 230400 and 288000.
std::size_t DenoisePipeline::ChromaOffset(int width, int height, int plane) {
  const std::size_t luma = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  return plane == 0 ? luma : luma + luma / 4;
}

bool DenoisePipeline::Push(uint8_t* frame, int width, int height) {
  if (!frame || width <= 0 || height <= 0) return false;
  if (width != width_ || height != height_) {
    Restart();
    width_ = width;
    height_ = height;
  }
  if (options_.spatial) filter_.DoSpaceFilter(frame, width, height);
  if (!options_.temporal) return true;
  // Copied after the spatial filter but before the temporal one, which overwrites frame. Flush can
  // therefore skip the spatial step.
  last_.assign(frame, frame + FrameBytes(width, height));
  pending_ = true;
  return filter_.DoTempalFilter(frame, width, height, CT_YV12) == 1;
}

bool DenoisePipeline::Flush(uint8_t* frame) {
  if (!pending_) return false;
  std::memcpy(frame, last_.data(), last_.size());
  const bool out = filter_.DoTempalFilter(frame, width_, height_, CT_YV12) == 1;
  Restart();
  return out;
}

// The size is kept, and pending_ alone marks last_ as stale.
void DenoisePipeline::Restart() {
  filter_.StopFilter();
  pending_ = false;
}

}  // namespace lumoconv
