// Run-time version query, to compare with the LUMOCONV2_VERSION_* macros.
#ifndef LUMOCONV2_LIBRARY_VERSION_H
#define LUMOCONV2_LIBRARY_VERSION_H

#include "lumoconv2/export.h"
#include "lumoconv2/version.h"

#ifdef __cplusplus
extern "C" {
#endif
// major * 10000 + minor * 100 + patch of the library actually loaded.
LUMOCONV2_API int LumoConv2Version(void);
LUMOCONV2_API const char* LumoConv2VersionString(void);
#ifdef __cplusplus
}  // extern "C"
#endif

#endif
