#pragma once
// The system's numbers for the failures the tests of every system expect,
// so that one table serves both.

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace trelmox::testing {

#ifdef _WIN32
inline constexpr long kNoSuchFile = ERROR_FILE_NOT_FOUND;
inline constexpr long kNoSuchFolder = ERROR_PATH_NOT_FOUND;
// A replacement's new file has a name beside the destination while it is
// written.
inline constexpr bool kNewFileNamedWhileWritten = true;
#else
inline constexpr long kNoSuchFile = ENOENT;
inline constexpr long kNoSuchFolder = ENOENT;
// Written without a name where the file system allows it (O_TMPFILE).
inline constexpr bool kNewFileNamedWhileWritten = false;
#endif

}  // namespace trelmox::testing
