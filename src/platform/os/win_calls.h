#pragma once
// The system calls the Windows file layer makes, gathered in one table so
// that tests can replace them: make a replace fail, a write fail with a full
// disk, the deletion through a handle be refused, a name form be missing.
// Production code only ever sees the real calls. Each entry behaves as the
// system function it is named after, failures reported through
// GetLastError.

#include <windows.h>

#include "platform/os/files.h"
#include "platform/os/scoped_calls.h"

namespace trelmox::platform {

// The system's handles as the file layer keeps them, and back. The system
// says "no handle" in two ways, INVALID_HANDLE_VALUE from a file's open and
// null from other calls: both become kNoHandle.
inline HANDLE AsHandle(os::Handle handle) { return reinterpret_cast<HANDLE>(handle); }
inline os::Handle FromHandle(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return os::kNoHandle;
  return reinterpret_cast<os::Handle>(handle);
}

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

// Copy RealWinCalls(), replace the entries to change, and put the copy in
// force, as ScopedPosixCalls does on POSIX.
using ScopedWinCalls = ScopedCalls<WinCalls>;

}  // namespace trelmox::platform
