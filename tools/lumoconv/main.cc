// lumoconv: the library's operations on PNG images and Y4M video from the shell.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "command.h"
#include "lumoconv2/introspection.h"
#include "lumoconv2/library_version.h"
#include "lumoconv2/threads.h"
#include "y4m.h"

namespace {

void PrintUsage() {
  std::printf("usage: lumoconv COMMAND [ARGS...]\n\ncommands:\n");
  auto commands = lumoconv::Commands();
  std::sort(commands.begin(), commands.end(),
            [](const lumoconv::Command& a, const lumoconv::Command& b) { return std::strcmp(a.name, b.name) < 0; });
  for (const auto& c : commands) std::printf("  %-10s %s\n", c.name, c.summary);
  std::printf(
      "\n'lumoconv COMMAND --help' describes one command. --version prints the library version.\n"
      "--impl=NAME before the command restricts the vector implementations to NAME and\n"
      "narrower ones (same bytes): scalar, all, or a name 'lumoconv cpu' lists.\n"
      "--threads N (anywhere on the line) splits each frame over N threads and, above 1,\n"
      "reads and writes video streams on threads of their own (same bytes); the default\n"
      "is one per processor core, 1 runs everything on one thread.\n");
}

// Takes every "--threads N" / "--threads=N" out of argv; false (with a message)
// for a count that is not a whole number from 1 to 256.
bool TakeThreadsOption(std::vector<char*>* args, int* threads) {
  for (std::size_t i = 1; i < args->size();) {
    const std::string a = (*args)[i];
    std::string value;
    std::size_t taken = 1;
    if (a == "--threads") {
      if (i + 1 >= args->size()) {
        lumoconv::Fail("--threads needs a count");
        return false;
      }
      value = (*args)[i + 1];
      taken = 2;
    } else if (a.rfind("--threads=", 0) == 0) {
      value = a.substr(10);
    } else {
      ++i;
      continue;
    }
    char* end = nullptr;
    const long n = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || n < 1 || n > 256) {
      lumoconv::Fail("--threads: '" + value + "' is not a thread count from 1 to 256");
      return false;
    }
    *threads = static_cast<int>(n);
    args->erase(args->begin() + static_cast<std::ptrdiff_t>(i), args->begin() + static_cast<std::ptrdiff_t>(i + taken));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  int threads = static_cast<int>(std::thread::hardware_concurrency());
  if (!TakeThreadsOption(&args, &threads)) return 1;
  args.push_back(nullptr);
  argc = static_cast<int>(args.size()) - 1;
  argv = args.data();
  // Frames are split over a pool for the whole run (the bytes do not depend on it).
  std::unique_ptr<lumoconv2::ThreadPool> pool;
  std::unique_ptr<lumoconv2::UseThreads> scope;
  if (threads > 1) {
    pool = std::make_unique<lumoconv2::ThreadPool>(threads);
    scope = std::make_unique<lumoconv2::UseThreads>(*pool);
    // Streams are read ahead and written behind while frames are filtered.
    lumoconv::SetStreamOverlap(true);
  }
  // --impl=... before the command: field debugging of the vector implementations.
  if (argc >= 2 && std::strncmp(argv[1], "--impl=", 7) == 0) {
    const char* name = argv[1] + 7;
    if (!lumoconv2::LimitImplementations(name))
      return lumoconv::Fail(std::string("unknown implementation '") + name + "' (see lumoconv cpu)");
    --argc;
    ++argv;
    argv[0] = const_cast<char*>("lumoconv");
  }
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
      std::strcmp(argv[1], "help") == 0) {
    PrintUsage();
    return argc < 2 ? 1 : 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("lumoconv (LumoConv2 %s)\n", LumoConv2VersionString());
    return 0;
  }
  for (const auto& c : lumoconv::Commands()) {
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 1, argv + 1);
  }
  return lumoconv::Fail(std::string("unknown command '") + argv[1] + "' (see lumoconv --help)");
}
