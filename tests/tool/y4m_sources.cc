// The tool's Y4M reader and writer, built into this test program.
#include "../../tools/lumoconv/y4m.cc"
