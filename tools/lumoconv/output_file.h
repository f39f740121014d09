// Output files that are written in full or not at all, and the check that an
// output never replaces one of the command's inputs.
//
//   OutputFile out;
//   if (!out.Open(path, &error)) ...        // "-" = standard output
//   fwrite(..., out.file());
//   if (!out.Commit(&error)) ...            // the file appears at `path` only now
//
// The bytes go to a new temporary file beside the destination (same folder,
// unique hidden name), renamed over the destination by Commit. An OutputFile
// destroyed without a successful Commit (an error return, an exception, an
// interrupt) removes its temporary file, so a failed run leaves nothing behind
// and an existing destination untouched. Standard output, devices and pipes
// (/dev/null, a FIFO) cannot be replaced and are written directly. A
// destination that is a symbolic link is written through: the file it points
// to is replaced, the link stays.
#ifndef LUMOCONV_OUTPUT_FILE_H
#define LUMOCONV_OUTPUT_FILE_H

#include <cstdio>
#include <string>
#include <vector>

namespace lumoconv {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Open(const std::string& path, std::string* error);
  std::FILE* file() const { return file_; }
  // The destination as messages name it: the path, or <stdout>.
  const std::string& name() const { return name_; }
  // Flushes and closes the written bytes, reporting a failed write (disk
  // full, closed pipe); a file is not in place yet. Commit calls it.
  bool Finish(std::string* error);
  // Finishes and moves the file into place.
  bool Commit(std::string* error);

 private:
  void Discard();

  std::string name_;
  std::string target_;  // the file that Commit replaces
  std::string temp_;    // empty when writing directly
  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;  // false for standard output
  bool finished_ = false;  // Finish succeeded
  friend struct PendingOutputs;
  OutputFile* prev_ = nullptr;
  OutputFile* next_ = nullptr;
};

// The message refusing `output` when it is the same file as one of `inputs`
// (same device and inode: also through ./path, a symbolic or a hard link), or
// when more than one input is "-" (standard input is read once). Empty when
// the files are apart. Call it before any output is opened.
std::string OutputConflict(const std::string& output, const std::vector<std::string>& inputs);

// Puts standard input or output in binary mode (Windows would translate line
// ends otherwise).
void SetBinaryMode(std::FILE* f);

}  // namespace lumoconv

#endif
