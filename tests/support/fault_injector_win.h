#pragma once
// Puts a Windows system-call table in force that counts every call and fails
// chosen ones, as fault_injector.h does on POSIX. A call is chosen by its
// kind and, where it matters, the last name of the path it is given (or of
// the file its handle is open on) and the information class it asks for, so
// that a call the code adds elsewhere never moves a planned fault. A chosen
// call fails with a given error (GetLastError) without reaching the system;
// a failing CloseHandle still closes, as the system's own would have.
// One injector at a time; it restores the previous table when destroyed.

#include <windows.h>

#include <string>

#include "platform/os/win_calls.h"

namespace trelmox::testing {

enum class WinCall {
  kFullPathName,
  kCreateFile,
  kCloseHandle,
  kReadFile,
  kWriteFile,
  kSetFilePointer,
  kSetEndOfFile,
  kFlushFileBuffers,
  kFileType,
  kFileInformation,
  kFileInformationEx,     // GetFileInformationByHandleEx
  kSetFileInformation,    // SetFileInformationByHandle
  kFinalPathName,
  kFileAttributes,
  kFileSecurity,
  kMoveFile,
  kDeleteFile,
  kCreateMutex,
  kOpenMutex,
  kStdHandle,
  kDuplicateHandle,
  kSleep,  // never fails; counted, and returns at once
  kCount
};

const char* WinCallName(WinCall call);

// The calls a plan applies to: every call of kind `call` that also matches
// what is given of the rest.
struct WinCallMatch {
  WinCallMatch(WinCall kind) : call(kind) {}  // NOLINT(google-explicit-constructor)
  // `lastName` in ASCII; `infoClass` a FILE_INFO_BY_HANDLE_CLASS, or -1.
  WinCallMatch(WinCall kind, const std::string& lastName, int infoClass = -1)
      : call(kind), name(lastName.begin(), lastName.end()), informationClass(infoClass) {}

  WinCall call;
  // The last name of the path the call names (GetFullPathName, CreateFile,
  // GetFileAttributes, GetFileSecurity, DeleteFile, MoveFileEx's source), or
  // of the file the handle of any other call is open on. Empty: any.
  std::wstring name;
  // For Get/SetFileInformationByHandle(Ex): the class asked for; -1: any.
  int informationClass = -1;
};

class WinFaultInjector {
 public:
  WinFaultInjector();
  ~WinFaultInjector();
  WinFaultInjector(const WinFaultInjector&) = delete;
  WinFaultInjector& operator=(const WinFaultInjector&) = delete;

  // The n-th matching call from now (1 = the next) fails with `error`.
  // Plans add up; the first that applies to a call decides.
  void FailNth(const WinCallMatch& match, int n, DWORD error);
  // Every matching call from now fails with `error`.
  void FailAlways(const WinCallMatch& match, DWORD error);
  // Every WriteFile moves at most `bytes` bytes.
  void LimitWrites(DWORD bytes);

  // Calls of `call` made since the injector was installed (failed ones too).
  int Count(WinCall call) const;

 private:
  platform::ScopedWinCalls scope_;
};

}  // namespace trelmox::testing
