// Subcommand registry of the lumoconv tool. Each subcommand lives in its own
// file and registers itself with LUMOCONV_COMMAND.
#ifndef LUMOCONV_COMMAND_H
#define LUMOCONV_COMMAND_H

#include <string>
#include <vector>

namespace lumoconv {

struct Command {
  const char* name;
  const char* summary;  // one line for `lumoconv --help`
  // argv[0] is the subcommand's name; returns the process exit code. Handles
  // its own --help.
  int (*run)(int argc, char** argv);
};

std::vector<Command>& Commands();

struct CommandRegistrar {
  explicit CommandRegistrar(const Command& c) { Commands().push_back(c); }
};

#define LUMOCONV_COMMAND(id, name, summary, fn) \
  static ::lumoconv::CommandRegistrar lumoconv_command_##id({name, summary, fn})

// One line on stderr, "lumoconv: <message>"; returns exit code 1.
int Fail(const std::string& message);
// True if any argument is --help or -h.
bool WantsHelp(int argc, char** argv);
// True if s ends with suffix, ignoring ASCII case (for file extensions: ".png").
bool EndsWith(const std::string& s, const char* suffix);
// Parses "WIDTHxHEIGHT" with both in 1..limit; false on anything else.
bool ParseSize(const std::string& text, int* width, int* height, int limit = 16384);

}  // namespace lumoconv

#endif
