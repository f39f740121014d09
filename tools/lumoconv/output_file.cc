/*
 * Each output is written to a temporary that a rename later puts in place, except standard output,
 * devices and pipes, which are written directly and leave temp_ empty. Open chooses between the
 * two, Finish flushes and closes, Commit renames, and Discard undoes whatever is still pending. A
 * non-empty temp_ therefore means there is a file to rename or remove. Outside Windows, each
 * object with a temporary is also linked into a process-wide list that the signal handler walks,
 * so temp_ must stay unchanged while its object is linked.
 */
#include "output_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <random>
#else
#include <unistd.h>
#endif

namespace lumoconv {

namespace fs = std::filesystem;

// Temporary files not yet committed, so that an interrupt (Ctrl-C, a kill)
// removes them too. The list changes only with the signals blocked; the
// handler only reads it and calls unlink, which is async-signal-safe.
struct PendingOutputs {
  static OutputFile* head;

#if defined(_WIN32)
  static void Add(OutputFile*) {}
  static void Remove(OutputFile*) {}
#else
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

  // The signal being handled is blocked until this returns, so the raise takes effect only then,
  // with the default action. The process still ends as killed by that signal, which a calling
  // shell can see.
  static void OnSignal(int signal) {
    for (OutputFile* f = head; f; f = f->next_) unlink(f->temp_.c_str());
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }

  // Restores the mask it found rather than unblocking, so signals the caller had already blocked
  // stay blocked.
  class Blocked {
   public:
    Blocked() {
      sigset_t set;
      sigemptyset(&set);
      for (int s : kSignals) sigaddset(&set, s);
      sigprocmask(SIG_BLOCK, &set, &saved_);
    }
    ~Blocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

   private:
    sigset_t saved_;
  };

  static void Add(OutputFile* f) {
    // Runs once, at the first temporary: a run that only writes directly keeps its signal handling
    // unchanged.
    static const bool installed = [] {
      for (int s : kSignals) {
        struct sigaction action {};
        sigaction(s, nullptr, &action);
        if (action.sa_handler == SIG_IGN) continue;  // e.g. SIGHUP under nohup stays ignored
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(s, &action, nullptr);
      }
      return true;
    }();
    (void)installed;
    Blocked blocked;
    f->prev_ = nullptr;
    f->next_ = head;
    if (head) head->prev_ = f;
    head = f;
  }

  // Clears both links at the end, so a second call for the same object changes nothing.
  static void Remove(OutputFile* f) {
    Blocked blocked;
    if (f->prev_) f->prev_->next_ = f->next_;
    else if (head == f) head = f->next_;
    if (f->next_) f->next_->prev_ = f->prev_;
    f->prev_ = f->next_ = nullptr;
  }
#endif
};

OutputFile* PendingOutputs::head = nullptr;

namespace {

std::string Reason(int code) { return std::string(" (") + std::strerror(code) + ")"; }

// A new file next to `target` that nobody else has open, with a hidden name.
std::FILE* CreateTemporary(const std::string& target, std::string* temp) {
  // The same folder keeps the later rename within one file system. For "a/out.png" the stem is
  // "a/.out.png"; a bare "out.png" gets "." as its folder.
  const fs::path path(target);
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string stem = (dir / ("." + path.filename().string())).string();
#if defined(_WIN32)
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = stem + "." + std::to_string(random()) + ".tmp";
    // The "x" makes fopen fail if the name exists; only that failure is worth another random name.
    if (std::FILE* f = std::fopen(temp->c_str(), "wbx")) return f;
    if (errno != EEXIST) break;
  }
  return nullptr;
#else
  std::string name = stem + ".XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) return nullptr;
  *temp = name;
  // mkstemp makes the file private (0600); give it the mode a new file would
  // get, or the mode of the file it replaces.
  struct stat existing;
  mode_t mode;
  if (stat(target.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
  } else {
    // umask can be read only by setting it, so it is put back at once. A mask of 022 gives 0666 &
    // ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  std::FILE* f = fdopen(fd, "wb");
  if (!f) {
    // close and unlink may change errno, which Open still needs for its message.
    const int saved = errno;
    close(fd);
    unlink(name.c_str());
    errno = saved;
  }
  return f;
#endif
}

}  // namespace

void SetBinaryMode(std::FILE* f) {
#if defined(_WIN32)
  _setmode(_fileno(f), _O_BINARY);
#else
  (void)f;
#endif
}

OutputFile::~OutputFile() { Discard(); }

// Does nothing when nothing is pending, so Open, failure paths and the destructor can all call it.
// The object leaves the list before temp_ is cleared, because the handler reads that string.
void OutputFile::Discard() {
  if (file_ && ownsFile_) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) {
    std::remove(temp_.c_str());
    PendingOutputs::Remove(this);
    temp_.clear();
  }
}

bool OutputFile::Open(const std::string& path, std::string* error) {
  Discard();
  finished_ = false;
  name_ = path == "-" ? "<stdout>" : path;
  if (path == "-") {
    file_ = stdout;
    ownsFile_ = false;
    SetBinaryMode(file_);
    return true;
  }
  ownsFile_ = true;
  target_ = path;
  std::error_code ec;
  if (fs::is_symlink(path, ec) && fs::exists(path, ec)) {
    // Resolving the link first puts the temporary beside the real file and makes the rename
    // replace that file, not the link.
    const fs::path resolved = fs::canonical(path, ec);
    if (!ec) target_ = resolved.string();
  }
  const fs::file_status status = fs::status(target_, ec);
  if (fs::is_directory(status)) {
    *error = name_ + ": cannot create (it is a folder)";
    return false;
  }
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    // A device or a pipe: there is nothing to replace, write to it.
    file_ = std::fopen(target_.c_str(), "wb");
    if (!file_) {
      *error = name_ + ": cannot open for writing" + Reason(errno);
      return false;
    }
    return true;
  }
  file_ = CreateTemporary(target_, &temp_);
  if (!file_) {
    *error = name_ + ": cannot create" + Reason(errno);
    temp_.clear();
    return false;
  }
  PendingOutputs::Add(this);
  return true;
}

// Once the file is closed, a further call returns the earlier result, so Commit may follow an
// explicit Finish.
bool OutputFile::Finish(std::string* error) {
  if (!file_) {
    if (!finished_) *error = name_ + ": not open";
    return finished_;
  }
  // ferror can report an earlier failed write without setting errno; code then stays 0 and the
  // message falls back to EIO.
  errno = 0;
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
  int code = errno;
#if !defined(_WIN32)
  // The data reaches the disk before the rename makes it the destination.
  if (ok && !temp_.empty() && fsync(fileno(file_)) != 0 && errno != EINVAL) {
    ok = false;
    code = errno;
  }
#endif
  // Closes even after a failed flush, but the first error's code is the one kept.
  if (ownsFile_ && std::fclose(file_) != 0 && ok) {
    ok = false;
    code = errno;
  }
  file_ = nullptr;
  finished_ = ok;
  if (!ok) {
    *error = name_ + ": write failed" + Reason(code ? code : EIO);
    Discard();
  }
  return ok;
}

bool OutputFile::Commit(std::string* error) {
  if (!Finish(error)) return false;
  // Written directly, or already committed: there is nothing to rename.
  if (temp_.empty()) return true;
  std::error_code ec;
  fs::rename(temp_, target_, ec);
  if (ec) {
    *error = name_ + ": cannot replace (" + ec.message() + ")";
    Discard();
    return false;
  }
  // The temporary name is gone after the rename; forgetting it keeps the destructor from trying to
  // remove it.
  PendingOutputs::Remove(this);
  temp_.clear();
  return true;
}

std::string OutputConflict(const std::string& output, const std::vector<std::string>& inputs) {
  int stdinReaders = 0;
  for (const std::string& in : inputs) {
    if (in == "-") {
      if (++stdinReaders > 1) return "standard input (-) can be only one of the inputs";
      continue;
    }
    if (output == "-") continue;
    std::error_code ec;
    // equivalent reports an error when a file does not exist, as with a new output, and that
    // counts as no conflict.
    if (fs::equivalent(output, in, ec) && !ec) {
      return output + ": is the same file as the input " + in + " (refusing to overwrite an input)";
    }
  }
  return {};
}

}  // namespace lumoconv
