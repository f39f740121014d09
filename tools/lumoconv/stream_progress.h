// A progress line on stderr for stream commands, shown only when stderr is a
// terminal and redrawn at most four times a second:
//   "<label>: N frames, F fps".
#ifndef LUMOCONV_STREAM_PROGRESS_H
#define LUMOCONV_STREAM_PROGRESS_H

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace lumoconv {

class StreamProgress {
 public:
  explicit StreamProgress(const char* label)
      : label_(label), enabled_(isatty(fileno(stderr)) != 0), start_(Clock::now()), shown_(start_) {}
  // After `frames` frames; `last` ends the line.
  void Frame(int frames, bool last) {
    if (!enabled_) return;
    const auto now = Clock::now();
    if (!last && now - shown_ < std::chrono::milliseconds(250)) return;
    shown_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "\r%s: %d frames, %.1f fps%s", label_, frames, seconds > 0 ? frames / seconds : 0.0,
                 last ? "\n" : "");
    std::fflush(stderr);
  }

 private:
  using Clock = std::chrono::steady_clock;
  const char* label_;
  bool enabled_;
  Clock::time_point start_, shown_;
};

}  // namespace lumoconv

#endif
