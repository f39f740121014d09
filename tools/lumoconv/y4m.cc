/*
 * Reads and writes YUV4MPEG2 streams one frame at a time. Reader and writer put their stream
 * description through the same check before storing it in info_, and later frame sizes follow from
 * that copy. With the overlap flag off, frames move on the calling thread; with it on, each object
 * starts a helper thread at its first frame, which runs the same ReadFrameNow or WriteFrameNow and
 * trades slots with the caller through a FrameRelay. Until it is joined that helper owns the FILE,
 * so a writer is drained before its output is committed.
 */
#include "y4m.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lumoconv {

namespace {

constexpr int kMaxDimension = 16384;
constexpr std::size_t kMaxHeaderLine = 4096;
constexpr std::size_t kMaxFrameLine = 1024;
constexpr const char* kAccepted = "C420jpeg, C420mpeg2, C420paldv, C420";
constexpr const char* kAcceptedAny = "C420jpeg, C420mpeg2, C420paldv, C420, C422, C444, Cmono";

std::string DisplayName(const std::string& path) { return path == "-" ? "<stdin>" : path; }

// At most 24 characters of untrusted text, control bytes replaced.
std::string Printable(const std::string& s) {
  std::string out;
  for (char c : s.substr(0, 24)) out += (c >= 32 && c < 127) ? c : '?';
  if (s.size() > 24) out += "...";
  return out;
}

// Nine digits cap the value at 999999999, which fits a 32-bit int, so atoi cannot overflow. Signs
// and spaces fail the digit test, and *out is left alone on failure.
bool ParseCount(const std::string& s, int* out) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  *out = std::atoi(s.c_str());
  return true;
}

// "n:d" with n, d in 0..999999999.
bool ParseRatio(const std::string& s, int* num, int* den) {
  const auto colon = s.find(':');
  if (colon == std::string::npos) return false;
  // A second colon lands in the denominator text and fails the digit test. 0:0 passes, so a caller
  // that needs positive numbers checks for itself.
  return ParseCount(s.substr(0, colon), num) && ParseCount(s.substr(colon + 1), den);
}

}  // namespace

Y4mLayout LayoutOf(const std::string& c) {
  if (c == "420jpeg" || c == "420mpeg2" || c == "420paldv" || c == "420") return Y4mLayout::k420;
  if (c == "422") return Y4mLayout::k422;
  if (c == "444") return Y4mLayout::k444;
  if (c == "mono") return Y4mLayout::kMono;
  return Y4mLayout::kUnknown;
}

std::size_t Y4mInfo::ChromaBytes() const {
  // Halved sides round up so that an odd last column or row keeps its chroma sample. A 5x3 4:2:0
  // frame has planes of 3 * 2 = 6 bytes, 15 + 2 * 6 = 27 in all.
  const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  switch (layout()) {
    case Y4mLayout::k420: return ((w + 1) / 2) * ((h + 1) / 2);
    case Y4mLayout::k422: return ((w + 1) / 2) * h;
    case Y4mLayout::k444: return w * h;
    default: return 0;
  }
}

std::string Y4mInfoProblem(const Y4mInfo& info, Y4mAccept accept) {
  if (info.width < 1 || info.height < 1 || info.width > kMaxDimension || info.height > kMaxDimension)
    return "size " + std::to_string(info.width) + "x" + std::to_string(info.height) + " outside 1..16384";
  const bool strict = accept == Y4mAccept::k420Video;
  if (strict && ((info.width | info.height) & 1))
    return "odd size " + std::to_string(info.width) + "x" + std::to_string(info.height) +
           " (4:2:0 frames need an even width and height)";
  if (strict && info.layout() != Y4mLayout::k420)
    return "unsupported colour space C" + Printable(info.chroma) + " (only 4:2:0 is accepted: " + kAccepted + ")";
  if (info.layout() == Y4mLayout::kUnknown)
    return "unsupported colour space C" + Printable(info.chroma) + " (accepted: " + kAcceptedAny + ")";
  if (info.fpsNum < 1 || info.fpsDen < 1) return "bad frame rate " + std::to_string(info.fpsNum) + ":" + std::to_string(info.fpsDen);
  return {};
}


namespace {
// Consulted on each ReadFrame and WriteFrame call, with no lock. Set it before the first frame:
// switching it off once a helper runs would let the caller use the same FILE alongside the helper.
bool g_overlap = false;
}  // namespace

void SetStreamOverlap(bool on) { g_overlap = on; }

// Cancel comes before join so that a helper waiting for an empty slot gives up instead of blocking
// the join. The file is closed last, as the helper may still be reading from it.
Y4mReader::~Y4mReader() {
  if (ahead_) {
    ahead_->Cancel();
    reader_.join();
  }
  if (file_ && owns_) std::fclose(file_);
}

// False means just one thing: the line is longer than the limit. End of input returns true with
// *eof set and whatever was read so far in *line, leaving callers to tell a clean end from a cut
// line.
bool Y4mReader::ReadLine(std::string* line, std::size_t limit, bool* eof) {
  line->clear();
  *eof = false;
  for (;;) {
    const int c = std::getc(file_);
    if (c == EOF) {
      *eof = true;
      return true;
    }
    if (c == '\n') return true;
    if (line->size() >= limit) return false;
    line->push_back(static_cast<char>(c));
  }
}

bool Y4mReader::Open(const std::string& path, std::string* error, Y4mAccept accept) {
  if (path == "-") {
    SetBinaryMode(stdin);
    return Open(stdin, DisplayName(path), error, accept);
  }
  name_ = path;
  file_ = std::fopen(path.c_str(), "rb");
  owns_ = true;
  if (!file_) {
    *error = name_ + ": cannot open (" + std::strerror(errno) + ")";
    return false;
  }
  return ReadHeader(error, accept);
}

bool Y4mReader::Open(std::FILE* file, const std::string& name, std::string* error, Y4mAccept accept) {
  name_ = name;
  file_ = file;
  owns_ = false;
  return ReadHeader(error, accept);
}

bool Y4mReader::ReadHeader(std::string* error, Y4mAccept accept) {
  std::string line;
  bool eof = false;
  if (!ReadLine(&line, kMaxHeaderLine, &eof)) {
    *error = name_ + ": malformed Y4M header (no end of line in the first 4096 bytes)";
    return false;
  }
  // Runs before the truncation test so that foreign input without a newline is reported as not Y4M
  // rather than as truncated. A longer word such as YUV4MPEG25 is refused too.
  if (line.compare(0, 9, "YUV4MPEG2") != 0 || (line.size() > 9 && line[9] != ' ')) {
    *error = name_ + (line.empty() && eof ? ": empty input, not a Y4M stream" : ": not a Y4M stream (no YUV4MPEG2 signature)");
    return false;
  }
  if (eof) {
    *error = name_ + ": malformed Y4M header (truncated)";
    return false;
  }
  Y4mInfo info;
  bool haveW = false, haveH = false;
  std::size_t pos = 9;
  while (pos < line.size()) {
    if (line[pos] == ' ') {
      ++pos;
      continue;
    }
    // For the last field find returns npos, which min turns into the line length. The space skip
    // above guarantees a token of at least one character, so token[0] and substr(1) are valid.
    const std::size_t end = std::min(line.find(' ', pos), line.size());
    const std::string token = line.substr(pos, end - pos);
    pos = end;
    const std::string value = token.substr(1);
    bool ok = true;
    switch (token[0]) {
      case 'W': ok = ParseCount(value, &info.width) && info.width > 0; haveW = ok; break;
      case 'H': ok = ParseCount(value, &info.height) && info.height > 0; haveH = ok; break;
      case 'F': ok = ParseRatio(value, &info.fpsNum, &info.fpsDen) && info.fpsNum > 0 && info.fpsDen > 0; break;
      case 'A': ok = ParseRatio(value, &info.aspectNum, &info.aspectDen); break;
      case 'I':
        if (value == "t" || value == "b" || value == "m") {
          *error = name_ + ": interlaced Y4M (I" + value + ") is not supported, only progressive (Ip)";
          return false;
        }
        ok = value == "p" || value == "?";
        break;
      case 'C': info.chroma = value; break;
      case 'X':
        if (value == "COLORRANGE=FULL") info.fullRange = true;
        if (value == "COLORRANGE=LIMITED") info.fullRange = false;
        break;
      default: break;  // unknown tags are ignored, as the format asks
    }
    if (!ok) {
      *error = name_ + ": malformed Y4M header (bad field '" + Printable(token) + "')";
      return false;
    }
  }
  if (!haveW || !haveH) {
    *error = name_ + ": malformed Y4M header (no " + (haveW ? "H (height)" : "W (width)") + " field)";
    return false;
  }
  // Fields were collected in a local, so info_ keeps its former value unless the whole header
  // passes.
  std::string problem = Y4mInfoProblem(info, accept);
  if (!problem.empty()) {
    *error = name_ + ": " + problem;
    return false;
  }
  info_ = info;
  return true;
}

Y4mRead Y4mReader::ReadFrame(uint8_t* frame, std::string* error) {
  if (!g_overlap || !file_) {
    const Y4mRead got = ReadFrameNow(frame, frames_, error);
    if (got == Y4mRead::kFrame) ++frames_;
    return got;
  }
  if (!ahead_) {
    ahead_ = std::make_unique<FrameRelay>(info_.FrameBytes());
    // The helper counts from its own copy of frames_, since the caller changes frames_ as it takes
    // results.
    reader_ = std::thread([this, first = frames_] {
      for (int index = first;; ++index) {
        FrameRelay::Slot* slot = ahead_->Empty();
        if (!slot) break;
        const Y4mRead got = ReadFrameNow(slot->bytes.data(), index, &slot->error);
        slot->status = static_cast<int>(got);
        ahead_->Fill(slot);
        // The end or error is handed over in a slot of its own first, so the caller meets it after
        // the frames that preceded it.
        if (got != Y4mRead::kFrame) break;
      }
      ahead_->Finish();
    });
  }
  FrameRelay::Slot* slot = ahead_->Next();
  if (!slot) return Y4mRead::kEnd;  // only after the last result was taken
  const auto got = static_cast<Y4mRead>(slot->status);
  if (got == Y4mRead::kFrame) {
    std::memcpy(frame, slot->bytes.data(), slot->bytes.size());
    ++frames_;
  } else if (got == Y4mRead::kError) {
    *error = slot->error;
  }
  ahead_->Done(slot);
  return got;
}

Y4mRead Y4mReader::ReadFrameNow(uint8_t* frame, int index, std::string* error) {
  const std::string which = name_ + ": frame " + std::to_string(index + 1);
  std::string line;
  bool eof = false;
  if (!ReadLine(&line, kMaxFrameLine, &eof)) {
    *error = which + ": malformed frame header";
    return Y4mRead::kError;
  }
  // A clean end is possible only between frames: one lone character of a header already makes it a
  // truncation.
  if (eof && line.empty()) return Y4mRead::kEnd;
  if (eof) {
    *error = which + ": truncated (the stream ends inside the frame header)";
    return Y4mRead::kError;
  }
  if (line.compare(0, 5, "FRAME") != 0 || (line.size() > 5 && line[5] != ' ')) {
    *error = which + ": malformed frame header '" + Printable(line) + "' (expected FRAME)";
    return Y4mRead::kError;
  }
  const std::size_t want = info_.FrameBytes();
  const std::size_t got = std::fread(frame, 1, want, file_);
  if (got != want) {
    *error = which + ": truncated (" + std::to_string(got) + " of " + std::to_string(want) + " bytes)";
    return Y4mRead::kError;
  }
  return Y4mRead::kFrame;
}

// Frames already handed over are still written, as they would have been
// without the overlap (on a pipe they reach the reader; a file is removed).
Y4mWriter::~Y4mWriter() {
  // A joinable std::thread must not be destroyed, so the helper is joined here even when Close was
  // never called. Nothing is committed.
  std::string ignored;
  Drain(&ignored);
}

bool Y4mWriter::Open(const std::string& path, const Y4mInfo& info, std::string* error, Y4mAccept accept) {
  const std::string problem = Y4mInfoProblem(info, accept);
  if (!problem.empty()) {
    *error = (path == "-" ? "<stdout>" : path) + ": cannot write " + problem;
    return false;
  }
  if (!out_.Open(path, error)) return false;
  info_ = info;
  if (std::fprintf(out_.file(), "YUV4MPEG2 W%d H%d F%d:%d Ip A%d:%d C%s XCOLORRANGE=%s\n", info.width,
                   info.height, info.fpsNum, info.fpsDen, info.aspectNum, info.aspectDen, info.chroma.c_str(),
                   info.fullRange ? "FULL" : "LIMITED") < 0) {
    *error = out_.name() + ": write failed (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

// With overlap, true means the frame was queued, not written; a write error surfaces in a later
// call or in Close. The frame is copied, so the caller may reuse its buffer at once.
bool Y4mWriter::WriteFrame(const uint8_t* frame, std::string* error) {
  if (!g_overlap || !out_.file()) return WriteFrameNow(frame, error);
  if (!behind_) {
    behind_ = std::make_unique<FrameRelay>(info_.FrameBytes());
    writer_ = std::thread([this] {
      while (FrameRelay::Slot* slot = behind_->Next()) {
        std::string message;
        const bool ok = failure_.empty() && WriteFrameNow(slot->bytes.data(), &message);
        behind_->Done(slot);
        if (!ok) {
          failure_ = message;
          behind_->Cancel();  // the next WriteFrame or Close reports it
          break;
        }
      }
    });
  }
  FrameRelay::Slot* slot = behind_->Empty();
  // No slot means the helper cancelled the relay after a failed write; Drain joins it and returns
  // the message.
  if (!slot) return Drain(error);
  std::memcpy(slot->bytes.data(), frame, slot->bytes.size());
  behind_->Fill(slot);
  return true;
}

bool Y4mWriter::Drain(std::string* error) {
  if (!behind_) return true;
  // failure_ is shared without a lock, so the caller may read it only after join. Dropping the
  // relay makes a repeated call, such as the destructor's after Close, return at once.
  behind_->Finish();
  writer_.join();
  behind_.reset();
  if (failure_.empty()) return true;
  *error = failure_;
  return false;
}

bool Y4mWriter::WriteFrameNow(const uint8_t* frame, std::string* error) {
  std::FILE* file = out_.file();
  if (!file) {
    *error = out_.name() + ": not open";
    return false;
  }
  const std::size_t n = info_.FrameBytes();
  if (std::fwrite("FRAME\n", 1, 6, file) != 6 || std::fwrite(frame, 1, n, file) != n) {
    *error = out_.name() + ": write failed (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

// When draining fails, && skips Commit, so a file with missing frames is not put in place.
bool Y4mWriter::Close(std::string* error) { return Drain(error) && out_.Commit(error); }

}  // namespace lumoconv
