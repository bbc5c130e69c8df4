# Cross-compiles for 64-bit ARM Linux with Debian's cross compiler (package
# g++-aarch64-linux-gnu); the programs run under qemu-user. On this target the
# portable twins of the x86 vector paths are what runs.
set(TRELMOX_CROSS_TRIPLET aarch64-linux-gnu)
set(TRELMOX_CROSS_QEMU qemu-aarch64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
