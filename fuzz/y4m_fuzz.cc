// The tool's Y4M reader on arbitrary streams: every header it accepts
// describes a frame the tool can hold, each frame is read into a buffer of
// exactly that size, and errors come with a message. Streams with small frames
// are also written back and read again, which must reproduce them.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "y4m.h"

namespace {

constexpr std::size_t kMaxFrameBytes = std::size_t{4} << 20;  // larger frames: the header alone
constexpr std::size_t kRoundTripBytes = 1 << 16;

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::vector<std::vector<uint8_t>> ReadAll(lumoconv::Y4mReader& in, std::size_t maxFrames) {
  std::vector<std::vector<uint8_t>> frames;
  const std::size_t bytes = in.info().FrameBytes();
  std::unique_ptr<uint8_t[]> frame(new uint8_t[bytes]);
  std::string error;
  for (;;) {
    const lumoconv::Y4mRead r = in.ReadFrame(frame.get(), &error);
    if (r == lumoconv::Y4mRead::kError && error.empty()) __builtin_trap();
    if (r != lumoconv::Y4mRead::kFrame || frames.size() == maxFrames) break;
    frames.emplace_back(frame.get(), frame.get() + bytes);
  }
  return frames;
}

void RoundTrip(const lumoconv::Y4mInfo& info, const std::vector<std::vector<uint8_t>>& frames) {
  static const std::string path = "/tmp/lumoconv2_fuzz_y4m_" + std::to_string(getpid()) + ".y4m";
  std::string error;
  {
    lumoconv::Y4mWriter out;
    if (!out.Open(path, info, &error)) __builtin_trap();
    for (const auto& f : frames)
      if (!out.WriteFrame(f.data(), &error)) __builtin_trap();
    if (!out.Close(&error)) __builtin_trap();
  }
  lumoconv::Y4mReader again;
  if (!again.Open(path, &error)) __builtin_trap();
  const lumoconv::Y4mInfo& got = again.info();
  if (got.width != info.width || got.height != info.height || got.fpsNum != info.fpsNum ||
      got.fpsDen != info.fpsDen || got.chroma != info.chroma)
    __builtin_trap();
  if (ReadAll(again, frames.size() + 1) != frames) __builtin_trap();
  std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  File file(fmemopen(const_cast<uint8_t*>(data), size, "rb"));
  if (!file) return 0;
  lumoconv::Y4mReader in;
  std::string error;
  if (!in.Open(file.get(), "fuzz.y4m", &error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  const lumoconv::Y4mInfo& info = in.info();
  if (!lumoconv::Y4mInfoProblem(info).empty()) __builtin_trap();
  if (info.FrameBytes() > kMaxFrameBytes) return 0;
  const auto frames = ReadAll(in, 4);
  if (!frames.empty() && info.FrameBytes() <= kRoundTripBytes) RoundTrip(info, frames);
  return 0;
}
