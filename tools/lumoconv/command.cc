/*
 * Holds the subcommand list and the argument helpers the subcommands share. Registrars in other
 * files append to the list during static initialization, and the helpers answer through return
 * values, with Fail turning a message into an exit code.
 */
#include "command.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lumoconv {

std::vector<Command>& Commands() {
  // Built on the first call, so a registrar can use it whatever order the files are initialized
  // in.
  static std::vector<Command> commands;
  return commands;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "lumoconv: %s\n", message.c_str());
  return 1;
}

bool WantsHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  return false;
}

bool EndsWith(const std::string& s, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) !=
        std::tolower(static_cast<unsigned char>(suffix[i])))
      return false;
  return true;
}

bool ParseSize(const std::string& text, int* width, int* height, int limit) {
  const auto x = text.find_first_of("xX");
  if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
  auto parse = [limit](const std::string& s, int* out) {
    // Six digits at most keep the value well inside long before the range check.
    if (s.empty() || s.size() > 6) return false;
    for (char c : s)
      if (c < '0' || c > '9') return false;
    const long v = std::strtol(s.c_str(), nullptr, 10);
    if (v < 1 || v > limit) return false;
    *out = static_cast<int>(v);
    return true;
  };
  // A second x, as in 640x36x0, fails the digit test. The width may already be written when the
  // height is rejected.
  return parse(text.substr(0, x), width) && parse(text.substr(x + 1), height);
}

}  // namespace lumoconv
