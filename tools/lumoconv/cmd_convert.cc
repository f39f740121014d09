// lumoconv convert: PNG images, folders of PNG frames, Y4M streams and raw YUV
// files into one another, frame by frame through LC2ConvertFrame (or, with
// --method, the specified BT.601 functions for the RGB <-> YV12 step).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "command.h"
#include "demo.h"
#include "file_format.h"
#include "image.h"
#include "output_file.h"
#include "picture.h"
#include "y4m.h"
#include "yv12_frames.h"

namespace lumoconv {

namespace {

namespace fs = std::filesystem;


// The error_code overload keeps a missing or unreadable path from throwing; it counts as not a
// folder. InputKind and OutputKind then go on to judge the path by its extension.
bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// Name order that reads runs of digits as numbers: frame2.png before
// frame10.png (and frame02.png next to frame2.png), as numbered sequences mean.
bool NaturalLess(const std::string& a, const std::string& b) {
  // Walks both names together with one index each, since equal numbers may take up different
  // lengths. A run of digits is compared as a whole only where both names have a digit at the
  // current position; otherwise single characters decide.
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && digit(a[ei])) ++ei;
      while (ej < b.size() && digit(b[ej])) ++ej;
      // Stops one digit short of the end of the run, so a run of zeros keeps its last 0 and still
      // counts as a one-digit number: "0" and "000" compare equal here.
      std::size_t zi = i, zj = j;  // leading zeros do not count
      while (zi + 1 < ei && a[zi] == '0') ++zi;
      while (zj + 1 < ej && b[zj] == '0') ++zj;
      // Without leading zeros the longer run is the larger number, so no conversion to an integer
      // is needed and no run is too long. For frame2 and frame10 the lengths are 1 and 2, so
      // frame2 comes first. Runs of equal length compare correctly as text.
      if (ei - zi != ej - zj) return ei - zi < ej - zj;
      const int c = a.compare(zi, ei - zi, b, zj, ej - zj);
      if (c != 0) return c < 0;
      i = ei, j = ej;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i, ++j;
    }
  }
  // At least one name is used up here, so the one with nothing left comes first: "frame" before
  // "frame2".
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  // Keeps the order strict for std::sort: frame02 and frame2 reach this point as equal numbers,
  // and plain text order puts frame02 first because '0' is below '2'.
  return a < b;  // equal as numbers (frame2, frame02): any fixed order
}

// The .png files of a folder, in natural name order.
std::vector<std::string> PngFilesIn(const std::string& dir, std::error_code& ec) {
  std::vector<std::string> files;
  // Both the constructor and increment report through ec instead of throwing, and the loop stops
  // at the first error. The list may then be partial, so a caller that needs the whole folder must
  // check ec before using the result.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (EndsWith(it->path().filename().string(), ".png")) files.push_back(it->path().string());
  // Directory iteration has no defined order, so the sort is what turns the files into a sequence.
  std::sort(files.begin(), files.end(), NaturalLess);
  return files;
}

// The file name of frame `n` (from 1) in a folder of PNG frames.
std::string FrameName(int n) {
  char name[32];
  // Six digits is a minimum width: 1 gives frame_000001.png, 16 characters long, and
  // ConvertConflict recognises frame names by exactly that length and the prefix. Change both
  // together. The buffer holds the name for any int.
  std::snprintf(name, sizeof name, "frame_%06d.png", n);
  return name;
}

// "N" or "N/D", both in 1..999999999.
bool ParseFrameRate(const std::string& text, int* num, int* den) {
  // For 30000/1001 the two halves are parsed separately. Only the first slash splits the text, so
  // in 1/2/3 the second half is "2/3", which is refused for its slash. On failure num and den may
  // already have been written, so they count only when the result is true.
  const auto slash = text.find('/');
  const auto whole = [](const std::string& s, int* out) {
    // Nine digits at most keeps std::stoi within a 32-bit int (999999999 is below 2147483647), and
    // allowing digits alone rules out signs, spaces and its exceptions. Zero passes this test and
    // is refused below.
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    *out = std::stoi(s);
    return *out > 0;
  };
  *den = 1;
  return slash == std::string::npos ? whole(text, num)
                                    : whole(text.substr(0, slash), num) && whole(text.substr(slash + 1), den);
}

// ---- How YUV and RGB meet.

// The exact conversions of LC2ConvertFrame (the default), or with --method the
// specified BT.601 video-range functions for the RGB <-> YV12 step.
struct Conversion {
  // True when --method was given; method has no effect while this is false.
  bool specified = false;
  RgbMethod method = RgbMethod::kFixedPoint;
  LC2Matrix matrix = LC2_MATRIX_BT601;  // of every YUV side
};

// Expects exactly one of the two pictures to be RGB, which Sink::Convert checks before calling.
// The direction follows from in: an RGB input is written into the buffer out already has, while a
// YUV input replaces out.bytes with a new one. The alpha argument matters only from RGB to YUV.
bool ConvertWithSpecifiedFunctions(const Picture& in, Picture& out, bool alpha, RgbMethod method,
                                   std::string* error) {
  // Picks whichever side is YUV, so that one test covers both directions. The size test ORs width
  // and height so that one odd side is enough to refuse: 5x4 gives 5 | 4 = 5, whose lowest bit is
  // set.
  const Picture& yuv = IsRgbFormat(in.format) ? out : in;
  if (yuv.format != LC2_FMT_I420 || yuv.colour.matrix != LC2_MATRIX_BT601 || yuv.colour.range != LC2_RANGE_LIMITED ||
      ((in.width | in.height) & 1)) {
    *error = "--method fixed|table: the specified functions convert BT.601 video-range 4:2:0 frames of even "
             "size only (leave out --method for the exact conversions)";
    return false;
  }
  Yv12FrameConverter converter(in.width, in.height);
  Image image(in.width, in.height);
  if (IsRgbFormat(in.format)) {
    image.bgra = in.bytes;
    converter.FromImage(image, alpha, out.bytes.data());
  } else {
    converter.ToImage(in.bytes.data(), method, &image);
    // Takes the pixels over without a copy; image is local and not used again.
    out.bytes = std::move(image.bgra);
  }
  return true;
}

// ---- Sources: each yields frames of one format, size and colour.

class Source {
 public:
  // RunConvert owns the source through a pointer to this base, so the virtual destructor is what
  // lets RawSource close its file.
  virtual ~Source() = default;
  // Comes before everything else: it fills info_, layout_ and alpha_, which the sink's Open reads.
  // SetMatrix follows it, and Next is called until it returns something other than kFrame.
  virtual bool Open(std::string* error) = 0;
  virtual bool IsY4m() const { return false; }
  // The matrix of a YUV source (Y4M and raw files carry none).
  void SetMatrix(LC2Matrix m) { layout_.colour.matrix = m; }
  // Fills a picture allocated as layout().
  virtual Y4mRead Next(Picture& picture, std::string* error) = 0;
  const Y4mInfo& info() const { return info_; }
  const Picture& layout() const { return layout_; }
  bool alpha() const { return alpha_; }

 protected:
  // Checks the size a source found and sets the frames' layout.
  bool SetLayout(const std::string& name, LC2PixelFormat format, int width, int height, std::string* error) {
    // The size goes into info_ first because Y4mInfoProblem judges the whole record, so PNG and
    // raw inputs pass the same size check as Y4M streams. The layout is set only when that check
    // finds nothing.
    info_.width = width;
    info_.height = height;
    const std::string problem = Y4mInfoProblem(info_, Y4mAccept::kAny);
    if (!problem.empty()) {
      *error = name + ": " + problem;
      return false;
    }
    layout_.format = format;
    layout_.width = width;
    layout_.height = height;
    return true;
  }
  // Besides the size this carries the frame rate and chroma that Y4mSink starts its header from.
  // PNG and raw sources set only the size and leave the other fields at their defaults.
  Y4mInfo info_;
  Picture layout_;
  bool alpha_ = false;
};

// One PNG as B,G,R,A pixels.
class PngSource : public Source {
 public:
  explicit PngSource(std::string path) : path_(std::move(path)) {}
  bool Open(std::string* error) override {
    // The whole image is decoded here, since the layout needs its size and alpha; Next only hands
    // over the pixels.
    if (!ReadPng(path_, &image_, error)) return false;
    alpha_ = image_.hasAlpha;
    return SetLayout(path_, LC2_FMT_BGRA, image_.width, image_.height, error);
  }
  Y4mRead Next(Picture& picture, std::string*) override {
    if (done_) return Y4mRead::kEnd;
    done_ = true;
    // A swap avoids copying the pixels. It leaves the caller's old buffer in image_, which does no
    // harm because done_ makes every later call return kEnd.
    picture.bytes.swap(image_.bgra);
    return Y4mRead::kFrame;
  }

 private:
  std::string path_;
  Image image_;
  bool done_ = false;
};

// The .png files of a folder in name order, all of the first one's size.
class PngFolderSource : public Source {
 public:
  explicit PngFolderSource(std::string dir) : dir_(std::move(dir)) {}
  bool Open(std::string* error) override {
    std::error_code ec;
    files_ = PngFilesIn(dir_, ec);
    // Tested before the empty list, because a folder that cannot be read can also yield no files
    // and would get the wrong message.
    if (ec) {
      *error = dir_ + ": cannot read the folder (" + ec.message() + ")";
      return false;
    }
    if (files_.empty()) {
      *error = dir_ + ": no .png files in the folder";
      return false;
    }
    // The first file fixes the size and alpha flag for the whole sequence. It stays decoded in
    // image_ so that the first Next need not read it again.
    if (!ReadPng(files_[0], &image_, error)) return false;
    alpha_ = image_.hasAlpha;
    return SetLayout(files_[0], LC2_FMT_BGRA, image_.width, image_.height, error);
  }
  Y4mRead Next(Picture& picture, std::string* error) override {
    if (next_ == files_.size()) return Y4mRead::kEnd;
    // Index 0 was already read by Open, so only later files are read here.
    if (next_ > 0 && !ReadPng(files_[next_], &image_, error)) return Y4mRead::kError;
    // Must come before the swap: the sink's buffers were allocated for the first frame's size, so
    // a frame of another size may not reach it.
    if (image_.width != info_.width || image_.height != info_.height) {
      *error = files_[next_] + ": size " + std::to_string(image_.width) + "x" + std::to_string(image_.height) +
               " differs from the first frame's " + std::to_string(info_.width) + "x" +
               std::to_string(info_.height);
      return Y4mRead::kError;
    }
    picture.bytes.swap(image_.bgra);
    ++next_;
    return Y4mRead::kFrame;
  }

 private:
  std::string dir_;
  std::vector<std::string> files_;
  std::size_t next_ = 0;
  Image image_;
};

// The picture format of a Y4M layout. Video-range Cmono has no library format
// of its own: it is held as 4:2:0 with neutral chroma.
LC2PixelFormat Y4mFormat(const Y4mInfo& info) {
  // Full-range mono can be LC2_FMT_GRAY8 because grey is treated as full range throughout, in
  // RawSource as well. Y4mSink uses this same mapping for its target, so reading and writing agree
  // on the layout.
  switch (info.layout()) {
    case Y4mLayout::k422: return LC2_FMT_I422;
    case Y4mLayout::k444: return LC2_FMT_I444;
    case Y4mLayout::kMono: return info.fullRange ? LC2_FMT_GRAY8 : LC2_FMT_I420;
    default: return LC2_FMT_I420;
  }
}

// Has to match the kMono case of Y4mFormat: it tells Y4mSource that the picture has chroma planes
// the stream does not supply.
bool MonoAsI420(const Y4mInfo& info) { return info.layout() == Y4mLayout::kMono && !info.fullRange; }

// Frames of a Y4M stream. The header parsed by Open supplies the size, frame rate, chroma and
// range, which Y4mSink later passes on to a Y4M output.
class Y4mSource : public Source {
 public:
  explicit Y4mSource(std::string path) : path_(std::move(path)) {}
  bool Open(std::string* error) override {
    if (!reader_.Open(path_, error, Y4mAccept::kAny)) return false;
    info_ = reader_.info();
    if (!SetLayout(path_, Y4mFormat(info_), info_.width, info_.height, error)) return false;
    layout_.colour.range = info_.fullRange ? LC2_RANGE_FULL : LC2_RANGE_LIMITED;
    return true;
  }
  bool IsY4m() const override { return true; }
  Y4mRead Next(Picture& picture, std::string* error) override {
    if (MonoAsI420(info_) && !neutral_) {  // luma is read over the first plane; chroma stays neutral
      // Everything after the luma is chroma: a 4x4 frame has 16 luma bytes, then 8 chroma bytes
      // set to 128, the value for no colour. Filling once is enough only because RunConvert passes
      // the same picture to every call and the sinks take it as const.
      std::fill(picture.bytes.begin() + static_cast<std::ptrdiff_t>(info_.LumaBytes()), picture.bytes.end(), 128);
      neutral_ = true;
    }
    return reader_.ReadFrame(picture.bytes.data(), error);
  }

 private:
  std::string path_;
  Y4mReader reader_;
  bool neutral_ = false;
};

// Frames of one raw layout, back to back.
class RawSource : public Source {
 public:
  RawSource(std::string path, LC2PixelFormat format, int width, int height)
      : path_(std::move(path)), format_(format), width_(width), height_(height) {}
  ~RawSource() override {
    // Standard input is not this object's to close. file_ is null when Open failed or never ran.
    if (file_ && file_ != stdin) std::fclose(file_);
  }
  bool Open(std::string* error) override {
    // Raw frames are binary: where standard input opens in text mode, line-end translation would
    // change or drop bytes and shift all later frames. It must therefore be set before the first
    // read.
    if (path_ == "-") SetBinaryMode(stdin);
    file_ = path_ == "-" ? stdin : std::fopen(path_.c_str(), "rb");
    if (!file_) {
      *error = path_ + ": cannot open (" + std::strerror(errno) + ")";
      return false;
    }
    // The name passed is the option and not the path, since a bad size here comes from the command
    // line. If this fails, the destructor still closes the file.
    if (!SetLayout("--size", format_, width_, height_, error)) return false;
    layout_.colour.range = format_ == LC2_FMT_GRAY8 ? LC2_RANGE_FULL : LC2_RANGE_LIMITED;
    return true;
  }
  Y4mRead Next(Picture& picture, std::string* error) override {
    // The allocated buffer defines the frame size, so the picture must have been allocated from
    // layout(). A 4x4 yuy2 frame, at two bytes a pixel, asks for 32 bytes.
    const std::size_t want = picture.bytes.size();
    const std::size_t got = std::fread(picture.bytes.data(), 1, want, file_);
    // Only end of file exactly between two frames is a normal end, and an empty file is simply a
    // stream of no frames. Getting 10 of 24 bytes is an error, and so is a read failure with no
    // bytes, because feof is then false.
    if (got == 0 && std::feof(file_)) return Y4mRead::kEnd;
    if (got != want) {
      *error = path_ + (std::ferror(file_) ? ": read failed" : ": ends inside a frame (") +
               (std::ferror(file_) ? "" : std::to_string(got) + " of " + std::to_string(want) + " bytes)");
      return Y4mRead::kError;
    }
    return Y4mRead::kFrame;
  }

 private:
  std::string path_;
  LC2PixelFormat format_;
  int width_, height_;
  std::FILE* file_ = nullptr;
};

// ---- Sinks: each converts the frames of one source into its own layout.

class Sink {
 public:
  // RunConvert calls Open once, Write for each frame, and Close only after the source has ended
  // without an error. The sinks holding OutputFile objects commit them in Close, so leaving early
  // skips that step.
  virtual ~Sink() = default;
  // `from` describes the source's frames.
  virtual bool Open(const Y4mInfo& info, const Source& from, const Conversion& conversion, std::string* error) = 0;
  virtual bool Write(const Picture& frame, std::string* error) = 0;
  virtual bool Close(std::string*) { return true; }

 protected:
  void SetTarget(LC2PixelFormat format, int width, int height, LC2Colour colour) {
    // Called from Open, so that one buffer serves all frames.
    target_.Allocate(format, width, height);
    target_.colour = colour;
  }
  // frame -> target_.
  bool Convert(const Picture& frame, std::string* error) {
    // The specified functions apply only where a frame crosses between RGB and YUV. With --method,
    // a step that stays on one side, such as PNG to PNG, still goes through ConvertPicture.
    if (conversion_.specified && IsRgbFormat(frame.format) != IsRgbFormat(target_.format))
      return ConvertWithSpecifiedFunctions(frame, target_, alpha_, conversion_.method, error);
    return ConvertPicture(frame, target_, error);
  }
  Picture target_;
  Conversion conversion_;
  bool alpha_ = false;
};

// The colour of a YUV output: the run's matrix; the range of a YUV source,
// video range for an RGB one.
LC2Colour OutputColour(const Source& from, const Conversion& conversion) {
  // An RGB source is tested for first, so that the range in its layout never decides the output's
  // range.
  const bool full = !IsRgbFormat(from.layout().format) && from.layout().colour.range == LC2_RANGE_FULL;
  return {conversion.matrix, full ? LC2_RANGE_FULL : LC2_RANGE_LIMITED};
}

// B,G,R,A pixels written as a PNG: RGBA when the source is a PNG with alpha.
class RgbSinkBase : public Sink {
 protected:
  // Shared by the two PNG sinks. It cannot fail; the bool lets their Open return it directly. The
  // target takes the source's size, as no scaling is done.
  bool OpenRgb(const Source& from, const Conversion& conversion) {
    conversion_ = conversion;
    alpha_ = from.alpha();
    SetTarget(LC2_FMT_BGRA, from.layout().width, from.layout().height, {});
    return true;
  }
  bool ToImage(const Picture& frame, Image* image, std::string* error) {
    if (!Convert(frame, error)) return false;
    *image = Image();
    image->width = target_.width;
    image->height = target_.height;
    image->hasAlpha = alpha_ && IsRgbFormat(frame.format);
    // Copied and not moved, because PngFolderSink converts the next frame into the same target_
    // buffer.
    image->bgra = target_.bytes;
    return true;
  }
};

// One PNG: the first frame, put in place once the whole input has been read.
class PngSink : public RgbSinkBase {
 public:
  explicit PngSink(std::string path) : path_(std::move(path)) {}
  bool Open(const Y4mInfo&, const Source& from, const Conversion& conversion, std::string*) override {
    return OpenRgb(from, conversion);
  }
  bool Write(const Picture& frame, std::string* error) override {
    // The count is tested before it is raised, so only the first frame passes. Later frames report
    // success unconverted, which keeps RunConvert reading to the end: an error in frame 5 still
    // stops the PNG from being committed.
    if (written_++) return true;
    Image image;
    return ToImage(frame, &image, error) && out_.Open(path_, error) && WritePng(out_, image, error);
  }
  // Needs out_ to have been opened by Write; RunConvert refuses an input without frames before it
  // gets here.
  bool Close(std::string* error) override { return out_.Commit(error); }

 private:
  std::string path_;
  int written_ = 0;
  OutputFile out_;
};

// Every frame as DIR/frame_000001.png, ...; the folder is created if missing.
// The frames are put in place together once the whole input has been read;
// on an error none is, and a folder created here is removed again.
class PngFolderSink : public RgbSinkBase {
 public:
  // Strips trailing slashes because Write adds its own: "frames//" becomes "frames". The size test
  // keeps a lone "/" as the root folder.
  explicit PngFolderSink(std::string dir) : dir_(std::move(dir)) {
    while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
  }
  ~PngFolderSink() override {
    // Has to come before the folder is removed, because fs::remove deletes a folder only when it
    // is empty. The error_code form keeps the destructor from throwing.
    frames_.clear();  // removes the frames not put in place
    std::error_code ec;
    if (createdFolder_ && !committed_) fs::remove(dir_, ec);
  }
  bool Open(const Y4mInfo&, const Source& from, const Conversion& conversion, std::string* error) override {
    std::error_code ec;
    if (!IsDirectory(dir_)) {
      // Creates one level only, so the parent folder must already exist.
      if (!fs::create_directory(dir_, ec)) {
        *error = dir_ + ": cannot create the folder (" + (ec ? ec.message() : "exists as a file") + ")";
        return false;
      }
      // Set only when the folder was made here, so the destructor never removes one that was there
      // before.
      createdFolder_ = true;
    }
    return OpenRgb(from, conversion);
  }
  bool Write(const Picture& frame, std::string* error) override {
    Image image;
    if (!ToImage(frame, &image, error)) return false;
    // The frame joins the list before the number is taken from the list's size, so numbering
    // starts at 1. A failure further down leaves its OutputFile in the list, where the destructor
    // clears it with the others.
    frames_.push_back(std::make_unique<OutputFile>());
    OutputFile& out = *frames_.back();
    const int n = static_cast<int>(frames_.size());
    // Finish ends the writing of this frame, while Commit waits for Close, when the whole input is
    // known to be readable.
    return out.Open(dir_ + "/" + FrameName(n), error) && WritePng(out, image, error) && out.Finish(error);
  }
  bool Close(std::string* error) override {
    for (auto& frame : frames_)
      if (!frame->Commit(error)) return false;
    committed_ = true;
    return true;
  }

 private:
  std::string dir_;
  std::vector<std::unique_ptr<OutputFile>> frames_;
  bool createdFolder_ = false, committed_ = false;
};

// The Y4M colour space of a raw layout.
const char* Y4mChromaOf(LC2PixelFormat f) {
  // The packed layouts yuy2 and uyvy also fall to the default, so they become 4:2:0 in a Y4M
  // output.
  switch (f) {
    case LC2_FMT_I422: return "422";
    case LC2_FMT_I444: return "444";
    case LC2_FMT_GRAY8: return "mono";
    default: return "420jpeg";
  }
}

// A Y4M input keeps its colour space and range; other inputs give 4:2:0 video
// range, or the raw layout's chroma (4:2:2 and 4:4:4 planes, grey as Cmono).
class Y4mSink : public Sink {
 public:
  explicit Y4mSink(std::string path) : path_(std::move(path)) {}
  bool Open(const Y4mInfo& info, const Source& from, const Conversion& conversion, std::string* error) override {
    conversion_ = conversion;
    alpha_ = from.alpha();
    // Starts from the record passed in, so the frame rate, including one set by --fps, carries
    // over. For a Y4M input the chroma and range stay as they are too.
    Y4mInfo out = info;
    const LC2PixelFormat f = from.layout().format;
    if (!from.IsY4m()) {
      out.chroma = IsRgbFormat(f) ? "420jpeg" : Y4mChromaOf(f);
      out.fullRange = f == LC2_FMT_GRAY8;
    }
    SetTarget(Y4mFormat(out), info.width, info.height, OutputColour(from, conversion));
    // Taken from the same record the header is written from, so the samples and the range the
    // stream declares agree.
    target_.colour.range = out.fullRange ? LC2_RANGE_FULL : LC2_RANGE_LIMITED;
    return writer_.Open(path_, out, error, Y4mAccept::kAny);
  }
  bool Write(const Picture& frame, std::string* error) override {
    return Convert(frame, error) && writer_.WriteFrame(target_.bytes.data(), error);
  }
  bool Close(std::string* error) override { return writer_.Close(error); }

 private:
  std::string path_;
  Y4mWriter writer_;
};

// Frames of one raw layout, back to back.
class RawSink : public Sink {
 public:
  RawSink(std::string path, LC2PixelFormat format) : path_(std::move(path)), format_(format) {}
  bool Open(const Y4mInfo& info, const Source& from, const Conversion& conversion, std::string* error) override {
    conversion_ = conversion;
    SetTarget(format_, info.width, info.height, OutputColour(from, conversion));
    return out_.Open(path_, error);
  }
  bool Write(const Picture& frame, std::string* error) override {
    if (!Convert(frame, error)) return false;
    // A short count, as on a full disk, fails the run before Close, so the file is not committed.
    if (std::fwrite(target_.bytes.data(), 1, target_.bytes.size(), out_.file()) == target_.bytes.size()) return true;
    *error = out_.name() + ": write failed (" + std::strerror(errno) + ")";
    return false;
  }
  bool Close(std::string* error) override { return out_.Commit(error); }

 private:
  std::string path_;
  LC2PixelFormat format_;
  OutputFile out_;
};

// ---- The command.

enum class Kind { kPng, kPngFolder, kY4m, kRaw, kUnknown };

// An input is known by its name or, on standard input, by its first byte; a
// raw input may have any name, and is standard input given --format and --size.
Kind InputKind(const std::string& path, bool haveFormat, bool haveSize) {
  // The order of the tests matters. Standard input with only one of the two options is still
  // judged by its first byte, and a folder whose name ends in .png counts as a folder. A .png or
  // .y4m name wins over --format, which then describes the output.
  if (path == "-" && haveFormat && haveSize) return Kind::kRaw;
  if (path == "-") return FormatOfStdin() == FileFormat::kPng ? Kind::kPng : Kind::kY4m;
  if (IsDirectory(path)) return Kind::kPngFolder;
  if (EndsWith(path, ".png")) return Kind::kPng;
  if (EndsWith(path, ".y4m")) return Kind::kY4m;
  return haveFormat ? Kind::kRaw : Kind::kUnknown;
}

// An output is known by its extension; raw outputs need --format. Standard
// output is Y4M, or raw when --format names its layout (the input not raw).
Kind OutputKind(const std::string& path, bool haveFormat, Kind inKind) {
  // With a raw input, --format already describes that side, so standard output has to be Y4M.
  if (path == "-") return haveFormat && inKind != Kind::kRaw ? Kind::kRaw : Kind::kY4m;
  // A trailing slash marks a folder that need not exist yet; PngFolderSink creates it.
  if ((!path.empty() && path.back() == '/') || IsDirectory(path)) return Kind::kPngFolder;
  switch (FormatOfName(path)) {
    case FileFormat::kPng: return Kind::kPng;
    case FileFormat::kY4m: return Kind::kY4m;
    case FileFormat::kRaw: return haveFormat ? Kind::kRaw : Kind::kUnknown;
    default: return Kind::kUnknown;
  }
}

// The message refusing an output that would replace an input: the same file,
// or for a folder of frames, a frame name that is one of the inputs.
std::string ConvertConflict(const std::string& in, Kind inKind, const std::string& out, Kind outKind) {
  std::vector<std::string> inputs{in};
  if (inKind == Kind::kPngFolder) {
    std::error_code ec;
    // The error is not reported here, because PngFolderSource::Open lists the folder again and
    // gives the message.
    inputs = PngFilesIn(in, ec);
  }
  if (outKind != Kind::kPngFolder) return OutputConflict(out, inputs);
  std::error_code ec;
  // Compares the folders themselves and not their spelling, so "frames" and "./frames" match. An
  // output folder that does not exist yet sets ec and gives false, hence no conflict.
  if (inKind == Kind::kPngFolder && fs::equivalent(in, out, ec))
    return out + ": is the input folder (refusing to overwrite its frames)";
  for (const std::string& input : inputs) {
    const fs::path p(input);
    const std::string name = p.filename().string();
    if (name.size() == 16 && name.compare(0, 6, "frame_") == 0 && fs::equivalent(p.parent_path(), out, ec))
      return out + ": would overwrite the input " + input + " with a frame";
  }
  return {};
}

const char kUsage[] =
    "usage: lumoconv convert [--format FORMAT] [--size WxH] [--matrix bt601|bt709|bt2020]\n"
    "                        [--method fixed|table] [--fps N[/D]] IN OUT\n\n"
    "Converts between PNG images (RGB or RGBA), folders of PNG frames, YUV4MPEG2\n"
    "streams and raw YUV files, frame by frame, with exact colour conversions.\n\n"
    "  IN, OUT   a .png file, a folder of .png frames (IN: a numbered sequence, read\n"
    "            in numeric order, frame9.png before frame10.png; OUT: an existing folder\n"
    "            or a name ending in '/', created if missing; frames frame_000001.png ...),\n"
    "            a .y4m file, or, with --format, a raw file (any input name; an output\n"
    "            ending in .yuv, .yuyv, .yuy2 or .uyvy). '-' is standard input (PNG or\n"
    "            Y4M; raw with --format and --size) or output (Y4M; raw with --format)\n"
    "  --format  the raw side's layout: yuy2 (Y0 U Y1 V), uyvy (U Y0 V Y1), nv12 and\n"
    "            nv21 (Y plane, then U,V or V,U pairs, 4:2:0), i420, yv12 (4:2:0 planes,\n"
    "            U or V first), i422, i444 (planes), gray (luma only, full range)\n"
    "  --size    the raw input's frame size\n"
    "  --matrix  the YUV side's matrix. Y4M and raw files carry none: the default is\n"
    "            BT.709 for frames above 576 lines and BT.601 otherwise, as ffmpeg assumes\n"
    "  --method  fixed or table: the specified BT.601 video-range functions instead\n"
    "            (RGB24ToYV12 / RGB32ToYV12; YV12ToRGB32 six-bit fixed point or\n"
    "            YV12ToARGB thirteen-bit table), 4:2:0 frames of even size only\n"
    "  --fps     the Y4M output's frame rate, N or N/D frames per second (default: the\n"
    "            input stream's, 25 for PNG and raw inputs)\n\n"
    "Y4M streams may be 4:2:0 (C420jpeg, C420mpeg2, C420paldv, C420), C422, C444 or\n"
    "Cmono, video or full range (XCOLORRANGE=FULL), any size. A Y4M output keeps a Y4M\n"
    "input's colour space and range; from PNG it is 4:2:0 video range, from a raw\n"
    "file the raw layout's chroma (yuy2, uyvy, nv12, nv21: 4:2:0). Raw files are video\n"
    "range (gray full range). A .png output takes the first frame. A Y4M stream\n"
    "without frames gives an output without frames (none for a .png).\n";

// Raw layouts by --format name.
bool ParseRawFormat(const std::string& text, LC2PixelFormat* format) {
  // Names must match exactly, in lower case. On failure *format keeps its value.
  static const struct {
    const char* name;
    LC2PixelFormat format;
  } kFormats[] = {{"yuy2", LC2_FMT_YUY2}, {"uyvy", LC2_FMT_UYVY}, {"nv12", LC2_FMT_NV12}, {"nv21", LC2_FMT_NV21},
                  {"i420", LC2_FMT_I420}, {"yv12", LC2_FMT_YV12}, {"i422", LC2_FMT_I422}, {"i444", LC2_FMT_I444},
                  {"gray", LC2_FMT_GRAY8}};
  for (const auto& f : kFormats)
    if (text == f.name) {
      *format = f.format;
      return true;
    }
  return false;
}

// Checks all options and their combinations before it opens a source or sink, so a usage error
// leaves no output behind. After that, any early return destroys the sink and then the source, and
// their destructors do the cleaning up.
int RunConvert(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::vector<std::string> positional;
  std::string formatText, sizeText, methodText, fpsText, matrixText;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string* value = arg == "--format" ? &formatText : arg == "--size" ? &sizeText
                         : arg == "--method" ? &methodText : arg == "--fps" ? &fpsText
                         : arg == "--matrix" ? &matrixText : nullptr;
    if (value) {
      // The next argument is taken as the value whatever it looks like, even if it starts with a
      // dash. When an option is repeated, the last value stands.
      if (i + 1 == argc) return Fail("convert: " + arg + " needs a value");
      *value = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" has length 1 and falls through to the positional arguments, where it means
      // standard input or output.
      return Fail("convert: unknown option '" + arg + "'");
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2)
    return Fail("convert: expected IN.png OUT.y4m or another IN OUT pair (see lumoconv convert --help)");
  const std::string in = positional[0], out = positional[1];

  // The starting value is never used as a layout, since both InputKind and OutputKind return kRaw
  // only when --format was given.
  LC2PixelFormat format = LC2_FMT_YUY2;
  if (!formatText.empty() && !ParseRawFormat(formatText, &format))
    return Fail("convert: bad format '" + formatText + "' (yuy2, uyvy, nv12, nv21, i420, yv12, i422, i444 or gray)");
  Conversion conversion;
  if (!methodText.empty() && methodText != "fixed" && methodText != "table")
    return Fail("convert: bad method '" + methodText + "' (fixed or table)");
  conversion.specified = !methodText.empty();
  if (methodText == "table") conversion.method = RgbMethod::kTable;
  // Kept apart from conversion.matrix because the default depends on the frame height, which is
  // known only after the source is open.
  LC2Matrix matrix = LC2_MATRIX_BT601;
  if (!matrixText.empty() && !ParseMatrix(matrixText, &matrix))
    return Fail("convert: bad matrix '" + matrixText + "' (bt601, bt709 or bt2020)");

  const bool haveFormat = !formatText.empty();
  // inKind must be initialised first, as OutputKind takes it; declarators in one declaration are
  // evaluated left to right.
  const Kind inKind = InputKind(in, haveFormat, !sizeText.empty()), outKind = OutputKind(out, haveFormat, inKind);
  if (inKind == Kind::kUnknown || outKind == Kind::kUnknown)
    return Fail("convert: cannot convert '" + in + "' to '" + out +
                "' (IN and OUT: .png, a folder, .y4m, or a raw .yuv/.yuyv/.yuy2/.uyvy file with --format)");
  if (inKind == Kind::kRaw && outKind == Kind::kRaw)
    return Fail("convert: both '" + in + "' and '" + out + "' would be raw; one side must be .png, a folder or .y4m");
  // Past this point --format belongs to exactly one side, so the single format variable can serve
  // both the RawSource and the RawSink below.
  if (haveFormat && inKind != Kind::kRaw && outKind != Kind::kRaw)
    return Fail("convert: --format names a raw file's layout, but neither '" + in + "' nor '" + out + "' is raw");
  int width = 0, height = 0;
  if (inKind == Kind::kRaw) {
    if (sizeText.empty()) return Fail("convert: the raw input '" + in + "' needs --size WxH");
    if (!ParseSize(sizeText, &width, &height)) return Fail("convert: bad size '" + sizeText + "'");
  } else if (!sizeText.empty()) {
    return Fail("convert: --size applies only to a raw input ('" + in + "' has its own size)");
  }

  // Zero stands for no --fps given; ParseFrameRate accepts nothing below 1, so the two cannot be
  // confused.
  int fpsNum = 0, fpsDen = 1;
  if (!fpsText.empty()) {
    if (!ParseFrameRate(fpsText, &fpsNum, &fpsDen))
      return Fail("convert: bad frame rate '" + fpsText + "' (N or N/D frames per second, e.g. 30000/1001)");
    if (outKind != Kind::kY4m) return Fail("convert: --fps sets a Y4M output's frame rate; '" + out + "' is not Y4M");
  }

  // Must run before the sink is opened, as the inputs are still intact then.
  const std::string conflict = ConvertConflict(in, inKind, out, outKind);
  if (!conflict.empty()) return Fail(conflict);

  std::unique_ptr<Source> source;
  switch (inKind) {
    case Kind::kPng: source = std::make_unique<PngSource>(in); break;
    case Kind::kPngFolder: source = std::make_unique<PngFolderSource>(in); break;
    case Kind::kY4m: source = std::make_unique<Y4mSource>(in); break;
    default: source = std::make_unique<RawSource>(in, format, width, height); break;
  }
  std::unique_ptr<Sink> sink;
  switch (outKind) {
    case Kind::kPng: sink = std::make_unique<PngSink>(out); break;
    case Kind::kPngFolder: sink = std::make_unique<PngFolderSink>(out); break;
    case Kind::kY4m: sink = std::make_unique<Y4mSink>(out); break;
    default: sink = std::make_unique<RawSink>(out, format); break;
  }

  std::string error;
  if (!source->Open(&error)) return Fail(error);
  // Without --matrix the height decides: by the rule in the usage text, 1080 lines give BT.709 and
  // 576 give BT.601. It has to be set before the sink opens and before the layout is copied into
  // frame, because both take it from here.
  conversion.matrix = matrixText.empty() ? DefaultMatrix(source->info().height) : matrix;
  source->SetMatrix(conversion.matrix);
  // A copy, so that --fps changes only what the sink is told and not the source's own record.
  Y4mInfo info = source->info();
  if (fpsNum > 0) info.fpsNum = fpsNum, info.fpsDen = fpsDen;
  if (!sink->Open(info, *source, conversion, &error)) return Fail(error);
  // Copied whole so that the frame carries the source's colour along with its format and size; the
  // layout itself holds no pixels. This one picture is then reused for every frame.
  Picture frame = source->layout();
  frame.Allocate(frame.format, frame.width, frame.height);
  int frames = 0;
  for (;;) {
    const Y4mRead r = source->Next(frame, &error);
    // Returns without calling Close, so the sink never commits output from an input that turned
    // out to be damaged.
    if (r == Y4mRead::kError) return Fail(error);
    if (r == Y4mRead::kEnd) break;
    if (!sink->Write(frame, &error)) return Fail(error);
    ++frames;
  }
  // PngSink opens its file only on the first frame, so there would be nothing to commit. The other
  // sinks accept zero frames.
  if (frames == 0 && outKind == Kind::kPng) return Fail(in + ": no frames, nothing to write to " + out);
  if (!sink->Close(&error)) return Fail(error);
  return 0;
}

// The scene through RGB32ToYV12, shown as its planes: Y on top, Cb and Cr below.
void ConvertStage(DemoContext& demo) {
  const Image& scene = demo.scene();
  Yv12FrameConverter converter(scene.width, scene.height);
  std::vector<uint8_t> frame(converter.FrameBytes());
  converter.FromImage(scene, true, frame.data());
  const int w = scene.width, h = scene.height;
  // Half the height is added below the luma: each chroma plane is w/2 by h/2, so the two fit side
  // by side under it. An 8x4 scene gives an 8x6 picture.
  Image planes(w, h + h / 2);
  auto put = [&](int x, int y, uint8_t v) {
    uint8_t* p = planes.Pixel(x, y);
    p[0] = p[1] = p[2] = v;
    p[3] = 255;
  };
  // Start at the opposite ends so that the first sample sets both.
  int lo = 255, hi = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t v = frame[static_cast<std::size_t>(y) * w + x];
      lo = std::min<int>(lo, v);
      hi = std::max<int>(hi, v);
      put(x, y, v);
    }
  // Offsets of the chroma planes in the frame: for 8x4, Cb starts at 32 and Cr at 32 + 4 * 2 = 40.
  // The casts make the products size_t before they can overflow an int.
  const std::size_t cb = static_cast<std::size_t>(w) * h, cr = cb + static_cast<std::size_t>(w / 2) * (h / 2);
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w / 2; ++x) {
      put(x, h + y, frame[cb + static_cast<std::size_t>(y) * (w / 2) + x]);
      put(w / 2 + x, h + y, frame[cr + static_cast<std::size_t>(y) * (w / 2) + x]);
    }
  demo.AddResult("60_convert_yv12_planes", "RGB32ToYV12: Y, then Cb | Cr", planes);
  demo.Note("RGB32ToYV12 luma range " + std::to_string(lo) + ".." + std::to_string(hi) + " (video range 16..235)");
  // Video-range luma runs from 16 for black to 235 for white, so a sample outside means the
  // conversion is wrong and fails the demo, where the note alone would only report it.
  if (lo < 16 || hi > 235) demo.MarkFailed("convert: luma outside 16..235");
}

}  // namespace

LUMOCONV_COMMAND(convert, "convert", "convert between PNG, PNG folders, Y4M and raw YUV files", RunConvert);
LUMOCONV_DEMO_STAGE(convert, 60, "convert", ConvertStage);

}  // namespace lumoconv
