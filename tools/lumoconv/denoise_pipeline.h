// A 4:2:0 stream through CVideoFilter, one frame in and at most one out: the
// spatial filter on each frame, then the temporal filter, which hands each
// frame back one call later; Flush lets the last frame out, filtered against a
// repeat of itself as its newer neighbour. The tool and the bindings share it.
#ifndef LUMOCONV_DENOISE_PIPELINE_H
#define LUMOCONV_DENOISE_PIPELINE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lumoconv2/video_filter.h"

namespace lumoconv {

struct DenoiseOptions {
  bool temporal = true;
  bool spatial = true;
  bool motion = true;
  float strength = 0.0f;  // CVideoFilter::SetStrength
};

class DenoisePipeline {
 public:
  explicit DenoisePipeline(const DenoiseOptions& options);

  // One contiguous frame as CVideoFilter takes it: Y (w x h), chroma planes
  // of floor(w/2) x floor(h/2) with rows floor(w/2) apart at w*h and w*h*5/4,
  // w*h*3/2 bytes in all.
  static std::size_t FrameBytes(int width, int height);
  static std::size_t ChromaOffset(int width, int height, int plane);

  // Filters `frame` (FrameBytes(width, height), positive size) in place. True
  // when it now holds an output frame: with the temporal filter the frame
  // pushed before it, otherwise itself. A size other than the held frame's
  // drops that frame and starts a new history (Flush it first to keep it).
  bool Push(uint8_t* frame, int width, int height);
  // Writes the held-back frame, filtered, into `frame` (sized for the last
  // Push) and starts a new history; false when no frame is held.
  bool Flush(uint8_t* frame);
  // Forgets the held frame and the history (after a seek or a cut).
  void Restart();

  bool HasPending() const { return pending_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  DenoiseOptions options_;
  CVideoFilter filter_;
  std::vector<uint8_t> last_;  // the last input as the temporal filter saw it
  int width_ = 0, height_ = 0;
  bool pending_ = false;
};

}  // namespace lumoconv

#endif
