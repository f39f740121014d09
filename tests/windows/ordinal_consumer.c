/* Loads lumoconv2.dll at run time and calls conversions through their export
 * ordinals alone, as hosts of the DLL do. Checks that every ordinal 101-121
 * resolves, that the conversions carry no names, and that three of them write
 * the bytes their per-pixel rules give (computed here independently). */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef void(__cdecl* WordsToRgb32)(const uint16_t* src, uint8_t* dst, int32_t width, int32_t height);
typedef void(__cdecl* Rgb24ToRgb32)(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t flip);

static int failures = 0;

static void Check(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

static FARPROC ByOrdinal(HMODULE dll, int ordinal) { return GetProcAddress(dll, MAKEINTRESOURCEA(ordinal)); }

/* 5-bit fields widen by << 3, the 6-bit green of 565 by << 2; the fourth byte is 0. */
static void CheckWords(HMODULE dll, int ordinal, int green6) {
  static const uint16_t words[15] = {0x7FFF, 0xFFFF, 0x001F, 0x07E0, 0xF800, 0x1234, 0xABCD, 0x0001,
                                     0x0020, 0x0400, 0x8000, 0x5555, 0xAAAA, 0x3C0F, 0x0000};
  uint8_t out[15 * 4 + 4];
  uint8_t expected[15 * 4 + 4];
  int i;
  WordsToRgb32 fn = (WordsToRgb32)(void*)ByOrdinal(dll, ordinal);
  if (!fn) return;
  memset(out, 0xEE, sizeof out);
  memset(expected, 0xEE, sizeof expected);
  for (i = 0; i < 15; ++i) {
    const unsigned w = words[i];
    expected[4 * i + 0] = (uint8_t)((w & 0x1F) << 3);
    expected[4 * i + 1] = (uint8_t)(green6 ? ((w >> 5) & 0x3F) << 2 : ((w >> 5) & 0x1F) << 3);
    expected[4 * i + 2] = (uint8_t)(green6 ? ((w >> 11) & 0x1F) << 3 : ((w >> 10) & 0x1F) << 3);
    expected[4 * i + 3] = 0;
  }
  fn(words, out, 3, 5); /* one run of 3 x 5 words */
  Check(memcmp(out, expected, sizeof out) == 0, green6 ? "ordinal 102 bytes" : "ordinal 101 bytes");
}

/* Rows of 6 pixels (not a multiple of four), flipped: destination row n from
 * source row height - 1 - n, each pixel B, G, R, 255. */
static void CheckRgb24(HMODULE dll) {
  enum { W = 6, H = 3 };
  uint8_t src[W * H * 3];
  uint8_t out[W * H * 4 + 4];
  uint8_t expected[W * H * 4 + 4];
  int x, y, c;
  Rgb24ToRgb32 fn = (Rgb24ToRgb32)(void*)ByOrdinal(dll, 103);
  if (!fn) return;
  for (x = 0; x < W * H * 3; ++x) src[x] = (uint8_t)(x * 37 + 11);
  memset(out, 0xEE, sizeof out);
  memset(expected, 0xEE, sizeof expected);
  for (y = 0; y < H; ++y)
    for (x = 0; x < W; ++x) {
      for (c = 0; c < 3; ++c) expected[(y * W + x) * 4 + c] = src[((H - 1 - y) * W + x) * 3 + c];
      expected[(y * W + x) * 4 + 3] = 255;
    }
  fn(src, out, W, H, 1);
  Check(memcmp(out, expected, sizeof out) == 0, "ordinal 103 bytes");
}

int main(void) {
  static const char* const names[] = {"RGB555ToRGB32", "RGB24ToRGB32", "YV12ToRGB32", "RGB24ToYV12"};
  HMODULE dll = LoadLibraryA("lumoconv2.dll");
  int ordinal;
  size_t i;
  if (!dll) {
    fprintf(stderr, "cannot load lumoconv2.dll (error %lu)\n", (unsigned long)GetLastError());
    return 1;
  }
  for (ordinal = 101; ordinal <= 121; ++ordinal) {
    char what[48];
    snprintf(what, sizeof what, "ordinal %d resolves", ordinal);
    Check(ByOrdinal(dll, ordinal) != NULL, what);
  }
  for (i = 0; i < sizeof names / sizeof names[0]; ++i) {
    char what[64];
    snprintf(what, sizeof what, "%s is not exported by name", names[i]);
    Check(GetProcAddress(dll, names[i]) == NULL, what);
  }
  Check(GetProcAddress(dll, "LumoConv2Version") != NULL, "LumoConv2Version is exported by name");
  CheckWords(dll, 101, 0);
  CheckWords(dll, 102, 1);
  CheckRgb24(dll);
  FreeLibrary(dll);
  if (failures) return 1;
  printf("lumoconv2.dll: 21 ordinals, no conversion names, bytes as expected\n");
  return 0;
}
