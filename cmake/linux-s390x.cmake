# Cross-compiles for big-endian IBM Z Linux with Debian's cross compiler
# (package g++-s390x-linux-gnu); the programs run under qemu-user. On this
# target every byte-order conversion of the store does real work.
set(TRELMOX_CROSS_TRIPLET s390x-linux-gnu)
set(TRELMOX_CROSS_QEMU qemu-s390x)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
