# Shared part of the Linux cross toolchains: LUMOCONV2_CROSS_TRIPLE names the
# Debian cross compiler; its libraries live in /usr/<triple>.
set(CMAKE_C_COMPILER ${LUMOCONV2_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${LUMOCONV2_CROSS_TRIPLE}-g++)
set(LUMOCONV2_CROSS_SYSROOT /usr/${LUMOCONV2_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${LUMOCONV2_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# qemu-user arguments that run programs on the toolchain's own C library. The
# library path goes first so that the guest loader never takes a library of
# another glibc build from the host's /etc/ld.so.cache (hosts with that
# architecture's multiarch packages list them there), which would hang or
# crash at the first thread.
set(LUMOCONV2_QEMU_LIBRARY_ARGS -L ${LUMOCONV2_CROSS_SYSROOT} -E LD_LIBRARY_PATH=${LUMOCONV2_CROSS_SYSROOT}/lib)
