// Which format a command reads or writes: outputs by their file name's
// extension, standard input by its first byte.
#ifndef LUMOCONV_FILE_FORMAT_H
#define LUMOCONV_FILE_FORMAT_H

#include <string>

namespace lumoconv {

enum class FileFormat { kUnknown, kPng, kY4m, kRaw };

// .png, .y4m, or raw packed 4:2:2 (.yuv, .yuyv, .yuy2, .uyvy), ignoring case;
// kUnknown for any other name and for "-".
FileFormat FormatOfName(const std::string& path);
// PNG when standard input starts with the PNG signature's first byte, else
// Y4M (whose reader then names what it found). Nothing is consumed.
FileFormat FormatOfStdin();
// "PNG", "Y4M", "raw".
const char* FormatName(FileFormat format);
// The message refusing `output` when its extension names another format than
// `format`, the one `command` writes there; "-" (standard output) always
// fits. Empty when it fits.
std::string OutputFormatProblem(const char* command, const std::string& output, FileFormat format);

}  // namespace lumoconv

#endif
