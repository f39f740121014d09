// lumoconv: the library's operations on PNG images and Y4M video from the shell.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "command.h"
#include "lumoconv2/introspection.h"
#include "lumoconv2/library_version.h"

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
      "narrower ones (same bytes): scalar, all, or a name 'lumoconv cpu' lists.\n");
}

}  // namespace

int main(int argc, char** argv) {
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
