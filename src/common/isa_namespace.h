// Per-instruction-set names for inline and template code.
//
// Every object that uses an inline or template function carries a copy of it,
// and the linker keeps any one of them. Headers that *_avx2.cc, *_avxvnni.cc,
// *_avx512.cc and *_ssse3.cc files include open such code with
// LUMOCONV2_ISA_BEGIN: an inline namespace named after the instruction set the
// including file is compiled for. Copies built with AVX2, AVX-VNNI, AVX-512 or
// SSSE3 then have names no narrower object uses, so no linker choice can
// hand such a copy to a path that must run on any processor. Types, data and
// declarations of out-of-line functions stay outside (their names must agree
// across files; a type moved inside by mistake shows as a link error).
#ifndef LUMOCONV2_COMMON_ISA_NAMESPACE_H
#define LUMOCONV2_COMMON_ISA_NAMESPACE_H

#if defined(__AVX512F__)
#define LUMOCONV2_ISA_BEGIN inline namespace isa_avx512 {
#elif defined(__AVXVNNI__)
#define LUMOCONV2_ISA_BEGIN inline namespace isa_avxvnni {
#elif defined(__AVX2__)
#define LUMOCONV2_ISA_BEGIN inline namespace isa_avx2 {
#elif defined(__SSSE3__)
#define LUMOCONV2_ISA_BEGIN inline namespace isa_ssse3 {
#else
#define LUMOCONV2_ISA_BEGIN inline namespace isa_base {
#endif
#define LUMOCONV2_ISA_END }

#endif
