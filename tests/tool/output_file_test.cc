// OutputFile: a destination appears complete or not at all; and the check that
// an output is none of the inputs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "../../tools/lumoconv/output_file.h"
#include "tool_fixtures.h"

namespace lumoconv {
namespace {

using test::FreshDir;
using test::Listing;
using test::ReadFile;
using test::WriteFile;
namespace fs = std::filesystem;

// True means that fwrite took every byte, not that the bytes are on disk: the stream may hold them
// in its buffer until it is flushed or closed.
bool Put(OutputFile& out, const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), out.file()) == bytes.size();
}

TEST(OutputFile, TheDestinationAppearsOnlyOnCommit) {
  const fs::path dir = FreshDir("output_commit"), dest = dir / "out.bin";
  OutputFile out;
  std::string error;
  ASSERT_TRUE(out.Open(dest.string(), &error)) << error;
  ASSERT_TRUE(Put(out, "new bytes"));
  EXPECT_FALSE(fs::exists(dest)) << "visible before it is complete";
  const auto during = Listing(dir);
  ASSERT_EQ(during.size(), 1u);
  // rfind with position 0 looks at the start of the name alone, so this is a prefix test; whatever
  // follows the second dot is left open.
  EXPECT_EQ(during[0].rfind(".out.bin.", 0), 0u) << "temporary file beside the destination: " << during[0];
  ASSERT_TRUE(out.Commit(&error)) << error;
  EXPECT_EQ(ReadFile(dest), "new bytes");
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"out.bin"});
}

TEST(OutputFile, AnAbandonedOutputLeavesTheOldFileAndNothingElse) {
  const fs::path dir = FreshDir("output_abandon"), dest = dir / "out.bin";
  WriteFile(dest, "old bytes");
  std::string error;
  {
    // The inner block ends this object's life before the next one opens the same destination, so
    // the two ways out are tried one after the other.
    OutputFile out;  // an error return: destroyed without Commit
    ASSERT_TRUE(out.Open(dest.string(), &error)) << error;
    ASSERT_TRUE(Put(out, "partial"));
  }
  try {
    OutputFile out;  // an exception while writing
    ASSERT_TRUE(out.Open(dest.string(), &error)) << error;
    ASSERT_TRUE(Put(out, "partial"));
    // A successful Finish must not touch the destination: until Commit, unwinding still has to
    // discard a complete file.
    ASSERT_TRUE(out.Finish(&error)) << error;  // complete but never committed
    throw std::runtime_error("writer failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(ReadFile(dest), "old bytes");
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"out.bin"});
}

TEST(OutputFile, KeepsTheModeOfTheFileItReplacesAndGivesNewFilesTheUsualOne) {
  const fs::path dir = FreshDir("output_mode"), kept = dir / "private.bin", fresh = dir / "fresh.bin";
  WriteFile(kept, "old");
  // chmod sets these bits exactly, whatever the umask is; 0640 differs from the 0644 a new file
  // gets, so a lost mode would show.
  ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
  // The umask belongs to the whole process, so it is fixed here to make the expected mode certain
  // and put back after the loop: 0666 & ~022 = 0644.
  const mode_t savedMask = umask(022);
  std::string error;
  for (const fs::path& dest : {kept, fresh}) {
    OutputFile out;
    ASSERT_TRUE(out.Open(dest.string(), &error) && Put(out, "new") && out.Commit(&error)) << error;
  }
  umask(savedMask);
  struct stat st;
  ASSERT_EQ(stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(OutputFile, ALinkIsWrittenThroughAndStaysALink) {
  const fs::path dir = FreshDir("output_link"), target = dir / "target.bin", link = dir / "link.bin";
  WriteFile(target, "old");
  fs::create_symlink("target.bin", link);
  OutputFile out;
  std::string error;
  ASSERT_TRUE(out.Open(link.string(), &error) && Put(out, "new") && out.Commit(&error)) << error;
  // is_symlink looks at the link itself; a file renamed over it would fail here even with the
  // right bytes.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"link.bin", "target.bin"}));
}

TEST(OutputFile, APipeIsWrittenDirectly) {
  const fs::path dir = FreshDir("output_fifo"), fifo = dir / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Opening a pipe for reading blocks until a writer opens it, and the other way round, so the
  // reader needs its own thread.
  std::thread reader([&] { received = ReadFile(fifo); });
  OutputFile out;
  std::string error;
  // The result is kept for later instead of asserted here: a failed ASSERT would return while the
  // thread is still joinable, and its destructor would then end the program.
  const bool ok = out.Open(fifo.string(), &error) && Put(out, "through the pipe") && out.Commit(&error);
  reader.join();
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(received, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(fifo)) << "the pipe was replaced by a file";
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"pipe"});
}

TEST(OutputFile, FoldersAndMissingFoldersAreRefused) {
  const fs::path dir = FreshDir("output_refused");
  struct Case {
    fs::path dest;
    const char* message;
  };
  const Case cases[] = {{dir, "cannot create (it is a folder)"}, {dir / "no" / "out.bin", "cannot create"}};
  for (const Case& c : cases) {
    OutputFile out;
    std::string error;
    EXPECT_FALSE(out.Open(c.dest.string(), &error));
    EXPECT_NE(error.find(c.dest.string() + ": " + c.message), std::string::npos) << error;
  }
  EXPECT_TRUE(Listing(dir).empty());
}

TEST(OutputConflict, AnOutputThatIsAnInputIsRefused) {
  const fs::path dir = FreshDir("output_conflict");
  const std::string a = (dir / "a.y4m").string(), b = (dir / "b.y4m").string();
  WriteFile(a, "a");
  WriteFile(b, "b");
  fs::create_symlink("a.y4m", dir / "link.y4m");
  // A hard link is a second name for the same inode, so comparing resolved paths cannot reveal
  // that it is a.y4m.
  fs::create_hard_link(a, dir / "hard.y4m");
  const std::string dotted = (dir / "." / "a.y4m").string();
  struct Case {
    std::string output;
    std::vector<std::string> inputs;
    const char* message;  // nullptr: no conflict
  };
  // The hard-link case lists the matching input second, so a check of the first input alone would
  // miss it. A dash as both input and output is no conflict, but two dashes among the inputs are
  // refused even though the output b clashes with none of them.
  const Case cases[] = {
      {a, {a}, "is the same file as the input"},
      {dotted, {a}, "is the same file as the input"},
      {(dir / "link.y4m").string(), {a}, "is the same file as the input"},
      {(dir / "hard.y4m").string(), {b, a}, "is the same file as the input"},
      {b, {a}, nullptr},
      {(dir / "new.y4m").string(), {a}, nullptr},
      {"-", {a, "-"}, nullptr},
      {b, {"-", a, "-"}, "standard input (-) can be only one of the inputs"},
  };
  for (const Case& c : cases) {
    const std::string message = OutputConflict(c.output, c.inputs);
    if (!c.message) {
      EXPECT_EQ(message, "") << c.output;
    } else {
      EXPECT_NE(message.find(c.message), std::string::npos) << c.output << ": '" << message << "'";
    }
  }
}

}  // namespace
}  // namespace lumoconv
