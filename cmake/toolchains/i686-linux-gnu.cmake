# 32-bit x86 Linux with the Debian cross compiler (g++-i686-linux-gnu).
# Programs link the C++ runtime statically and run natively on an x86-64 host
# with the 32-bit C library installed (Debian's libc6-i386); without it they
# run under qemu-i386 with the cross toolchain's C library.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LUMOCONV2_CROSS_TRIPLE i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")
if(NOT EXISTS /lib/ld-linux.so.2)
  find_program(LUMOCONV2_QEMU qemu-i386 REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMOCONV2_QEMU} ${LUMOCONV2_QEMU_LIBRARY_ARGS})
endif()
