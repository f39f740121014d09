// Helpers of the tool's tests: a scratch folder, whole-file reads and writes,
// PNG files written here (stored deflate, no libraries), and the built tool.
#ifndef LUMOCONV_TESTS_TOOL_FIXTURES_H
#define LUMOCONV_TESTS_TOOL_FIXTURES_H

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumoconv::test {

namespace fs = std::filesystem;

// tests/tool-work/<name>, emptied.
inline fs::path FreshDir(const std::string& name) {
  const fs::path dir = fs::path(LUMOCONV2_BINARY_DIR) / "tests" / "tool-work" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, sorted (hidden ones too: temporary files must not stay).
inline std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline uint32_t Crc32(const std::string& s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

inline std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline std::string PngChunk(const std::string& type, const std::string& data) {
  return Be32(static_cast<uint32_t>(data.size())) + type + data + Be32(Crc32(type + data));
}

// A zlib stream of stored (uncompressed) deflate blocks.
inline std::string StoredZlib(const std::string& raw) {
  std::string z = "\x78\x01";
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    const bool last = at + n == raw.size();
    const uint16_t len = static_cast<uint16_t>(n), nlen = static_cast<uint16_t>(~len);
    z += static_cast<char>(last ? 1 : 0);
    z += {static_cast<char>(len), static_cast<char>(len >> 8), static_cast<char>(nlen), static_cast<char>(nlen >> 8)};
    z.append(raw, at, n);
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return z + Be32((b << 16) | a);
}

// An 8-bit PNG of `channels` samples per pixel (1 grey, 3 RGB, 4 RGBA);
// samples holds width * height * channels bytes, rows top to bottom.
inline std::string MakePng(int width, int height, int channels, const std::vector<uint8_t>& samples) {
  const char colorType = channels == 1 ? 0 : channels == 3 ? 2 : 6;
  std::string raw;
  const std::size_t row = static_cast<std::size_t>(width) * channels;
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(samples.data()) + y * row, row);
  }
  const std::string ihdr = Be32(width) + Be32(height) + std::string{'\x08', colorType, 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", StoredZlib(raw)) +
         PngChunk("IEND", "");
}

inline std::string ToolPath() { return std::string(LUMOCONV2_BINARY_DIR) + "/tools/lumoconv/lumoconv"; }

struct ToolRun {
  int status = -1;     // exit status, -1 when killed by a signal
  std::string err;     // what it wrote to stderr
};

// Runs `lumoconv ARGS` through the shell (ARGS may hold redirections).
inline ToolRun RunTool(const std::string& args, const fs::path& errFile) {
  ToolRun run;
  const int raw = std::system((ToolPath() + " " + args + " 2>'" + errFile.string() + "'").c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.err = ReadFile(errFile);
  return run;
}

}  // namespace lumoconv::test

#endif
