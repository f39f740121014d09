/*
 * Settles a format without parsing the data, from a file name's extension or one peeked byte of
 * standard input. OutputFormatProblem checks a name against what a command writes and words the
 * mismatch. FormatOfStdin has to run before anything else reads stdin, since it judges by the next
 * byte.
 */
#include "file_format.h"

#include <cstdio>

#include "command.h"
#include "output_file.h"

namespace lumoconv {

FileFormat FormatOfName(const std::string& path) {
  if (EndsWith(path, ".png")) return FileFormat::kPng;
  if (EndsWith(path, ".y4m")) return FileFormat::kY4m;
  for (const char* raw : {".yuv", ".yuyv", ".yuy2", ".uyvy"})
    if (EndsWith(path, raw)) return FileFormat::kRaw;
  return FileFormat::kUnknown;
}

FileFormat FormatOfStdin() {
  // Must precede the first read: text mode on Windows would alter PNG bytes.
  SetBinaryMode(stdin);
  const int c = std::getc(stdin);
  if (c == EOF) return FileFormat::kY4m;
  std::ungetc(c, stdin);
  return c == 0x89 ? FileFormat::kPng : FileFormat::kY4m;
}

const char* FormatName(FileFormat format) {
  switch (format) {
    case FileFormat::kPng: return "PNG";
    case FileFormat::kY4m: return "Y4M";
    case FileFormat::kRaw: return "raw";
    default: return "unknown";
  }
}

std::string OutputFormatProblem(const char* command, const std::string& output, FileFormat format) {
  // "-" is tested first because FormatOfName calls it kUnknown.
  if (output == "-" || FormatOfName(output) == format) return {};
  const char* extension = format == FileFormat::kPng ? ".png" : format == FileFormat::kY4m ? ".y4m" : ".yuv";
  return output + ": " + command + " writes " + FormatName(format) + ", so the output must end in " +
         extension + " (or be - for standard output)";
}

}  // namespace lumoconv
