# Flags shared by every target of the project.
#
# Floating-point steps must round exactly as written: no contraction into fused
# multiply-add, no fast-math reassociation, on any compiler or ISA level.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra -Wno-unused-parameter)
elseif(MSVC)
  add_compile_options(/fp:precise /W3)
endif()

if(LUMOCONV2_PORTABLE)
  add_compile_definitions(LUMOCONV2_PORTABLE)
endif()

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
  set(LUMOCONV2_X86 ON)
else()
  set(LUMOCONV2_X86 OFF)
endif()

# 32-bit x86: all floating point in SSE2 registers. x87 arithmetic keeps excess
# precision, so single-precision steps would round differently from every other
# platform. (MSVC does this by default for 32-bit x86.)
if(LUMOCONV2_X86 AND CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-msse2 -mfpmath=sse)
endif()

set(LUMOCONV2_SANITIZER_FLAGS "")
if(LUMOCONV2_SANITIZE)
  set(LUMOCONV2_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(LUMOCONV2_TSAN)
  set(LUMOCONV2_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(LUMOCONV2_FUZZ)
  list(APPEND LUMOCONV2_SANITIZER_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
endif()
if(LUMOCONV2_SANITIZER_FLAGS)
  add_compile_options(${LUMOCONV2_SANITIZER_FLAGS})
  add_link_options(${LUMOCONV2_SANITIZER_FLAGS})
endif()

# The GNU-style options of *_avx512.cc files (the object check's fixtures use them too).
set(LUMOCONV2_AVX512_FLAGS -mavx2 -mavx512f -mavx512dq -mavx512bw -mavx512vl -mavx512vbmi -mavx512vnni)
# GCC 12's AVX-512 intrinsics start many results from a self-initialised
# "undefined" register, which -Wmaybe-uninitialized reports wherever they inline.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND LUMOCONV2_AVX512_FLAGS -Wno-maybe-uninitialized)
endif()

# Per-ISA translation units: files named *_avx2.cc get AVX2 code generation,
# *_avxvnni.cc AVX2 and AVX-VNNI, *_avx512.cc AVX2 and AVX-512 (F, DQ, BW, VL,
# VBMI, VNNI), *_ssse3.cc SSSE3, and nothing else does; the rest of the library keeps the
# platform baseline (SSE2 on x86-64). Such files guard their bodies with
# LUMOCONV2_X86 checks so that other architectures compile them to nothing.
# (MSVC needs no option for SSSE3 intrinsics.)
function(lumoconv2_isa_flags)
  foreach(src IN LISTS ARGN)
    if(LUMOCONV2_X86 AND src MATCHES "_(avx2|avxvnni|avx512)\\.cc$")
      if(MSVC)
        if(CMAKE_MATCH_1 STREQUAL "avx512")
          set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "/arch:AVX512")
        else()
          set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "/arch:AVX2")
        endif()
      elseif(CMAKE_MATCH_1 STREQUAL "avx512")
        set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "${LUMOCONV2_AVX512_FLAGS}")
      elseif(CMAKE_MATCH_1 STREQUAL "avxvnni")
        set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mavx2;-mavxvnni")
      else()
        set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mavx2")
      endif()
    elseif(LUMOCONV2_X86 AND NOT MSVC AND src MATCHES "_ssse3\\.cc$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mssse3")
    endif()
  endforeach()
endfunction()
