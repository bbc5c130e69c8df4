#pragma once
// The system calls the Windows file layer makes, gathered in one table so
// that tests can replace them: make a replace fail, a write fail with a full
// disk, the deletion through a handle be refused, a name form be missing.
// Production code only ever sees the real calls. Each entry behaves as the
// system function it is named after, failures reported through
// GetLastError.

#include <windows.h>

namespace trelmox::platform {

struct WinCalls {
  decltype(&::GetFullPathNameW) getFullPathName;
  decltype(&::CreateFileW) createFile;
  decltype(&::CloseHandle) closeHandle;
  decltype(&::ReadFile) readFile;
  decltype(&::WriteFile) writeFile;
  decltype(&::SetFilePointerEx) setFilePointer;
  decltype(&::SetEndOfFile) setEndOfFile;
  decltype(&::FlushFileBuffers) flushFileBuffers;
  decltype(&::GetFileType) getFileType;
  decltype(&::GetFileInformationByHandle) getFileInformation;
  decltype(&::GetFileInformationByHandleEx) getFileInformationEx;
  decltype(&::SetFileInformationByHandle) setFileInformation;
  decltype(&::GetFinalPathNameByHandleW) getFinalPathName;
  decltype(&::GetFileAttributesW) getFileAttributes;
  decltype(&::GetFileSecurityW) getFileSecurity;
  decltype(&::MoveFileExW) moveFile;
  decltype(&::DeleteFileW) deleteFile;
  decltype(&::CreateMutexW) createMutex;
  decltype(&::OpenMutexW) openMutex;
  decltype(&::GetStdHandle) getStdHandle;
  decltype(&::DuplicateHandle) duplicateHandle;
  // Only ever between two tries of a replace that someone else held up.
  decltype(&::Sleep) sleep;
};

// The table of the real system calls.
const WinCalls& RealWinCalls();

// The table in force: the real one unless a ScopedWinCalls has replaced it.
const WinCalls& CurrentWinCalls();

// Puts `calls` in force for its lifetime and the previous table back after,
// as ScopedPosixCalls does on POSIX: copy RealWinCalls(), replace the entries
// to change. `calls` must outlive the guard. Guards nest; destroy them in
// reverse order.
class ScopedWinCalls {
 public:
  explicit ScopedWinCalls(const WinCalls& calls);
  ~ScopedWinCalls();
  ScopedWinCalls(const ScopedWinCalls&) = delete;
  ScopedWinCalls& operator=(const ScopedWinCalls&) = delete;

 private:
  const WinCalls* previous_;
};

}  // namespace trelmox::platform
