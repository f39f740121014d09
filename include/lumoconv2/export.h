// Export macro for the public interface; everything else is hidden.
#ifndef LUMOCONV2_EXPORT_H
#define LUMOCONV2_EXPORT_H

#if defined(_WIN32)
#  if defined(LUMOCONV2_STATIC)
#    define LUMOCONV2_API
#  elif defined(LUMOCONV2_BUILDING)
#    define LUMOCONV2_API __declspec(dllexport)
#  else
#    define LUMOCONV2_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define LUMOCONV2_API __attribute__((visibility("default")))
#else
#  define LUMOCONV2_API
#endif

// The 21 conversion functions. The Windows DLL exports them by ordinal only,
// through its module definition, so its own build must not also export them by
// name; programs still import them through the import library.
#if defined(_WIN32) && defined(LUMOCONV2_BUILDING) && !defined(LUMOCONV2_STATIC)
#  define LUMOCONV2_ORDINAL_API
#else
#  define LUMOCONV2_ORDINAL_API LUMOCONV2_API
#endif

#endif
