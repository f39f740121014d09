/*
 * Reports, through C linkage, the version macros the library was compiled with.
 */
#include "lumoconv2/library_version.h"

extern "C" int LumoConv2Version(void) { return LUMOCONV2_VERSION_INT; }
extern "C" const char* LumoConv2VersionString(void) { return LUMOCONV2_VERSION_STRING; }
