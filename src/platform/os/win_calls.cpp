// The real system-call table.

#include "platform/os/win_calls.h"

namespace trelmox::platform {

// Made on first use: the addresses of the system's functions are known only
// once the program is loaded.
const WinCalls& RealWinCalls() {
  static const WinCalls real = {
      .getFullPathName = ::GetFullPathNameW,
      .createFile = ::CreateFileW,
      .closeHandle = ::CloseHandle,
      .readFile = ::ReadFile,
      .writeFile = ::WriteFile,
      .setFilePointer = ::SetFilePointerEx,
      .setEndOfFile = ::SetEndOfFile,
      .flushFileBuffers = ::FlushFileBuffers,
      .getFileType = ::GetFileType,
      .getFileInformation = ::GetFileInformationByHandle,
      .getFileInformationEx = ::GetFileInformationByHandleEx,
      .setFileInformation = ::SetFileInformationByHandle,
      .getFinalPathName = ::GetFinalPathNameByHandleW,
      .getFileAttributes = ::GetFileAttributesW,
      .getFileSecurity = ::GetFileSecurityW,
      .moveFile = ::MoveFileExW,
      .deleteFile = ::DeleteFileW,
      .createMutex = ::CreateMutexW,
      .openMutex = ::OpenMutexW,
      .getStdHandle = ::GetStdHandle,
      .duplicateHandle = ::DuplicateHandle,
      .sleep = ::Sleep,
  };
  return real;
}

const WinCalls& CurrentWinCalls() { return ScopedWinCalls::Current(RealWinCalls()); }

}  // namespace trelmox::platform
