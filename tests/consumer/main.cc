// A program built against the installed package: links, runs, and checks that
// the headers and the loaded library agree on the version.
#include <lumoconv2/lumoconv2.h>

#include <cstdio>

int main() {
  if (LumoConv2Version() != LUMOCONV2_VERSION_INT) {
    std::fprintf(stderr, "header version %d, library version %d\n", LUMOCONV2_VERSION_INT, LumoConv2Version());
    return 1;
  }
  CNewScale scale;
  const bool refused = !scale.Init(8, 8, 4, 4, 2);  // 2 bytes per pixel is not a supported size
  std::printf("LumoConv2 %s consumer ok\n", LumoConv2VersionString());
  return refused ? 0 : 1;
}
