// Streaming YUV4MPEG2 (Y4M) input and output, progressive only.
//
//   Y4mReader in;                               // "-" reads stdin
//   if (!in.Open(path, &error)) ...             // reads and checks the stream header
//   std::vector<uint8_t> frame(in.info().FrameBytes());
//   while ((r = in.ReadFrame(frame.data(), &error)) == Y4mRead::kFrame) ...
//   Y4mWriter out;                              // "-" writes stdout
//   out.Open(path, in.info(), &error); out.WriteFrame(frame.data(), &error); out.Close(&error);
//
// A frame is Y (width x height), then Cb, then Cr, rows packed. By default
// (Y4mAccept::k420Video, for the commands that process YV12 frames) only
// 4:2:0 streams with an even width and height are accepted, in either range
// (XCOLORRANGE=FULL is kept; commands that go through RGB convert with it):
// C420jpeg (the default when C is absent), C420mpeg2, C420paldv, C420; chroma
// planes are (width/2) x (height/2), the contiguous YV12 layout the library's
// resizer and denoiser take. Y4mAccept::kAny also takes C422, C444 and Cmono
// (luma only), odd sizes (chroma ceil(width/2) wide, ceil(height/2) high for
// 4:2:0). Errors come back as one message naming the
// file; memory use does not grow with the stream.
#ifndef LUMOCONV_Y4M_H
#define LUMOCONV_Y4M_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <memory>
#include <thread>

#include "frame_relay.h"
#include "output_file.h"

namespace lumoconv {

enum class Y4mAccept { k420Video, kAny };

// Chroma layouts of a stream.
enum class Y4mLayout { k420, k422, k444, kMono, kUnknown };
Y4mLayout LayoutOf(const std::string& chroma);

struct Y4mInfo {
  int width = 0, height = 0;
  int fpsNum = 25, fpsDen = 1;        // F
  int aspectNum = 1, aspectDen = 1;   // A (0:0 = unknown)
  std::string chroma = "420jpeg";     // C without the letter: 420jpeg, 420mpeg2, 420paldv, 420, 422, 444, mono
  bool fullRange = false;             // XCOLORRANGE=FULL

  Y4mLayout layout() const { return LayoutOf(chroma); }
  std::size_t LumaBytes() const { return static_cast<std::size_t>(width) * height; }
  // One chroma plane (0 for Cmono).
  std::size_t ChromaBytes() const;
  std::size_t FrameBytes() const { return LumaBytes() + 2 * ChromaBytes(); }
};

enum class Y4mRead { kFrame, kEnd, kError };

class Y4mReader {
 public:
  Y4mReader() = default;
  ~Y4mReader();
  Y4mReader(const Y4mReader&) = delete;
  Y4mReader& operator=(const Y4mReader&) = delete;

  // Opens `path` ("-" = standard input) and parses the stream header.
  bool Open(const std::string& path, std::string* error, Y4mAccept accept = Y4mAccept::k420Video);
  // Reads from an open stream (a pipe, a file in memory), which stays open;
  // `name` is for messages.
  bool Open(std::FILE* file, const std::string& name, std::string* error,
            Y4mAccept accept = Y4mAccept::k420Video);
  const Y4mInfo& info() const { return info_; }
  // Reads the next frame into `frame` (info().FrameBytes() bytes). kEnd at a
  // clean end of stream; kError (with a message) on a damaged or short frame.
  Y4mRead ReadFrame(uint8_t* frame, std::string* error);
  int framesRead() const { return frames_; }

 private:
  bool ReadLine(std::string* line, std::size_t limit, bool* eof);
  bool ReadHeader(std::string* error, Y4mAccept accept);
  // Reads frame number `index` + 1 from the stream itself.
  Y4mRead ReadFrameNow(uint8_t* frame, int index, std::string* error);
  std::string name_;
  std::FILE* file_ = nullptr;
  bool owns_ = false;
  Y4mInfo info_;
  int frames_ = 0;
  // With stream overlap: frames read ahead on a thread of their own.
  std::unique_ptr<FrameRelay> ahead_;
  std::thread reader_;
};

class Y4mWriter {
 public:
  Y4mWriter() = default;
  ~Y4mWriter();
  Y4mWriter(const Y4mWriter&) = delete;
  Y4mWriter& operator=(const Y4mWriter&) = delete;

  // Creates `path` ("-" = standard output) and writes the stream header
  // "YUV4MPEG2 W.. H.. F..:.. Ip A..:.. C420jpeg XCOLORRANGE=LIMITED" (C and the
  // range from info). A file appears at `path` only when Close succeeds (see
  // OutputFile).
  bool Open(const std::string& path, const Y4mInfo& info, std::string* error,
            Y4mAccept accept = Y4mAccept::k420Video);
  bool WriteFrame(const uint8_t* frame, std::string* error);
  // Flushes and puts the file in place; reports a failed write (disk full,
  // closed pipe).
  bool Close(std::string* error);

 private:
  bool WriteFrameNow(const uint8_t* frame, std::string* error);
  // Waits for the frames handed to the writing thread; false with its error.
  bool Drain(std::string* error);
  OutputFile out_;
  Y4mInfo info_;
  // With stream overlap: frames written behind on a thread of their own, the
  // first failure kept for the next call.
  std::unique_ptr<FrameRelay> behind_;
  std::thread writer_;
  std::string failure_;
};

// Lets readers read ahead and writers write behind on threads of their own
// (the tool turns it on when it runs on several threads). Same bytes, same
// messages; off by default.
void SetStreamOverlap(bool on);

// Checks a stream description: sizes within 1..16384, a frame rate, and (for
// k420Video) even sizes and a 4:2:0 colour space, else a known one. Returns an
// empty string when fine, else the reason.
std::string Y4mInfoProblem(const Y4mInfo& info, Y4mAccept accept = Y4mAccept::k420Video);

}  // namespace lumoconv

#endif
