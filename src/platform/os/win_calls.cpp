// The real system-call table and the switch that replaces it.

#include "platform/os/win_calls.h"

#include <atomic>

namespace trelmox::platform {
namespace {

// Null while the real table is in force: the addresses of the system's
// functions are known only once the program is loaded, so the real table
// is made on first use rather than before any code runs.
constinit std::atomic<const WinCalls*> g_replaced{nullptr};

}  // namespace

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

const WinCalls& CurrentWinCalls() {
  const WinCalls* replaced = g_replaced.load(std::memory_order_acquire);
  return replaced != nullptr ? *replaced : RealWinCalls();
}

ScopedWinCalls::ScopedWinCalls(const WinCalls& calls)
    : previous_(g_replaced.exchange(&calls, std::memory_order_acq_rel)) {}

ScopedWinCalls::~ScopedWinCalls() { g_replaced.store(previous_, std::memory_order_release); }

}  // namespace trelmox::platform
