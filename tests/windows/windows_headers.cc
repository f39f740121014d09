// The public headers compile with <windows.h> included before them (its min
// and max macros active) and without it; either way the image record has the
// platform's layout. Built twice, with and without LUMOCONV2_WITH_WINDOWS_H.
#if defined(LUMOCONV2_WITH_WINDOWS_H)
#include <windows.h>
#endif

#include <lumoconv2/lumoconv2.h>

#include <cstddef>

#if defined(LUMOCONV2_WITH_WINDOWS_H)
static_assert(sizeof(BITMAP) == sizeof(tagBITMAP), "the platform's record is the one in use");
#endif
// Four 32-bit fields, two 16-bit ones, then the pixel pointer.
static_assert(offsetof(tagBITMAP, bmWidth) == 4 && offsetof(tagBITMAP, bmHeight) == 8, "record layout");
static_assert(offsetof(tagBITMAP, bmBitsPixel) == 18, "record layout");
static_assert(offsetof(tagBITMAP, bmBits) == (sizeof(void*) == 8 ? 24 : 20), "record layout");
static_assert(sizeof(tagBITMAP) == (sizeof(void*) == 8 ? 32 : 24), "record layout");
