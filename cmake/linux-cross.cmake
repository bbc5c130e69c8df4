# What the Linux cross toolchains share; the including file sets
# TRELMOX_CROSS_TRIPLET (Debian's name of the target) and TRELMOX_CROSS_QEMU
# (the qemu-user program that runs its binaries).
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${TRELMOX_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TRELMOX_CROSS_TRIPLET}-g++)

# Debian's cross packages keep the target's libraries here.
set(CMAKE_FIND_ROOT_PATH /usr/${TRELMOX_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest runs the test programs through qemu-user, which finds the target's
# dynamic loader and C library under -L. The end-to-end tests start the tool
# through the same command (no binfmt registration is needed).
set(CMAKE_CROSSCOMPILING_EMULATOR ${TRELMOX_CROSS_QEMU} -L /usr/${TRELMOX_CROSS_TRIPLET})
