# 64-bit Arm Linux with the Debian cross compiler (g++-aarch64-linux-gnu);
# test programs run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(LUMOCONV2_CROSS_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
find_program(LUMOCONV2_QEMU qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMOCONV2_QEMU} ${LUMOCONV2_QEMU_LIBRARY_ARGS})
