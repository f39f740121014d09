// What the library runs on this processor, for tools and bug reports: the
// vector implementations it has and uses (per kernel family), a process-wide
// switch to narrow them, and the filter types of CDFSFilter.
//
// Every implementation of a kernel gives the same bytes, so narrowing them
// changes only speed; it is meant for field debugging and comparisons.
#ifndef LUMOCONV2_INTROSPECTION_H
#define LUMOCONV2_INTROSPECTION_H

#include <cstdint>

#include "lumoconv2/export.h"

namespace lumoconv2 {

struct ImplementationStatus {
  const char* name;  // "scalar", "sse2", "ssse3", "avx2", "avxvnni", "avx512"
  bool available;    // built in and supported by this processor
  bool inUse;        // available and not excluded by LimitImplementations
};

// The implementations this build has, narrowest first; index 0 is the scalar
// model, always available and in use. Out-of-range indexes give a null name.
LUMOCONV2_API int ImplementationCount();
LUMOCONV2_API ImplementationStatus ImplementationAt(int index);

// Lets kernels use only the implementations up to and including `name` (one
// of ImplementationAt's names; "scalar" for none) or all of them ("all").
// Process-wide; kernels chosen at set-up keep their choice until set up again.
// False, changing nothing, for any other name.
LUMOCONV2_API bool LimitImplementations(const char* name);

struct FamilyImplementation {
  const char* family;          // "tone ramp", "RGB24 to YV12", ...
  const char* implementation;  // the one it would choose now: "scalar", "sse2", "ssse3", "avx2", "avxvnni", "avx512"
};

// The kernel families with a vector implementation; out-of-range indexes
// give null names.
LUMOCONV2_API int KernelFamilyCount();
LUMOCONV2_API FamilyImplementation KernelFamilyAt(int index);

struct FilterTypeInfo {
  const char* name;  // "FT_CurveMultiply"; null for a value that is no type
  int maskCount;     // masks CDFSFilter::Initial requires; -1: any number (FT_None)
  bool available;    // Initial accepts the type
};

// DFS::FilterType values run from 0 to FilterTypeCount() - 1.
LUMOCONV2_API int FilterTypeCount();
LUMOCONV2_API FilterTypeInfo FilterTypeAt(int32_t type);

}  // namespace lumoconv2

#endif
