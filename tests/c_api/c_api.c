/* The headers meant for C, compiled as C99: they declare the functions with C
   linkage, and a C program links against the library and calls them. */
#include <lumoconv2/convert.h>
#include <lumoconv2/frame_convert.h>
#include <lumoconv2/library_version.h>
#include <lumoconv2/threads.h>

#include <stdio.h>
#include <string.h>

int main(void) {
  const uint16_t white565 = 0xFFFF;
  uint8_t out[8] = {1, 1, 1, 1, 7, 7, 7, 7};
  if (LumoConv2Version() != LUMOCONV2_VERSION_INT || strcmp(LumoConv2VersionString(), LUMOCONV2_VERSION_STRING) != 0) {
    fprintf(stderr, "version mismatch: %d %s\n", LumoConv2Version(), LumoConv2VersionString());
    return 1;
  }
  /* Full 5- and 6-bit fields widen to 248 and 252; byte 3 is 0; the next
     pixel is not touched. */
  RGB565ToRGB32(&white565, out, 1, 1);
  if (out[0] != 248 || out[1] != 252 || out[2] != 248 || out[3] != 0 || out[4] != 7) {
    fprintf(stderr, "RGB565ToRGB32 wrote %d %d %d %d %d\n", out[0], out[1], out[2], out[3], out[4]);
    return 1;
  }
  /* A conversion split over a pool gives the same bytes. */
  {
    LC2ThreadPool* pool = LC2CreateThreadPool(2);
    uint8_t again[8] = {1, 1, 1, 1, 7, 7, 7, 7};
    if (!pool) {
      fprintf(stderr, "no thread pool\n");
      return 1;
    }
    LC2UseThreadPool(pool);
    RGB565ToRGB32(&white565, again, 1, 1);
    LC2UseThreadPool(NULL);
    LC2DestroyThreadPool(pool);
    if (memcmp(again, out, sizeof out) != 0) {
      fprintf(stderr, "RGB565ToRGB32 on a pool differs\n");
      return 1;
    }
  }
  /* BGRA to RGBA: the colour bytes swap places, alpha is copied. */
  {
    uint8_t bgra[4] = {10, 20, 30, 40}, rgba[4] = {0, 0, 0, 0};
    LC2Frame src = {LC2_FMT_BGRA, 1, 1, {NULL, NULL, NULL}, {4, 0, 0}};
    LC2Frame dst = {LC2_FMT_RGBA, 1, 1, {NULL, NULL, NULL}, {4, 0, 0}};
    src.data[0] = bgra;
    dst.data[0] = rgba;
    if (LC2ConvertFrame(&src, NULL, &dst, NULL) != LC2_OK || rgba[0] != 30 || rgba[1] != 20 || rgba[2] != 10 ||
        rgba[3] != 40) {
      fprintf(stderr, "LC2ConvertFrame wrote %d %d %d %d (%s)\n", rgba[0], rgba[1], rgba[2], rgba[3],
              LC2ErrorString(LC2_OK));
      return 1;
    }
  }
  printf("C interface of LumoConv2 %s ok\n", LumoConv2VersionString());
  return 0;
}
