# Cross-compiles the 32-bit Windows build with Debian's MinGW-w64 toolchain
# (package g++-mingw-w64-i686), using the win32 thread model so that the
# programs need no threading DLL.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TRELMOX_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TRELMOX_MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${TRELMOX_MINGW_PREFIX}-g++-win32)
set(CMAKE_RC_COMPILER ${TRELMOX_MINGW_PREFIX}-windres)
set(CMAKE_AR ${TRELMOX_MINGW_PREFIX}-gcc-ar-win32 CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${TRELMOX_MINGW_PREFIX}-gcc-ranlib-win32 CACHE FILEPATH "Ranlib")

set(CMAKE_FIND_ROOT_PATH /usr/${TRELMOX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE2 arithmetic: x87 registers would round float results twice (first to
# extended precision), which changes the last digit of some speeds.
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")

# The compiler's own runtime goes into each binary: the programs need no DLL
# beyond the ones every Windows system has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
