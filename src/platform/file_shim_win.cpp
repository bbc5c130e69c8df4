// TEMPORARY: file.h over today's Windows file layer (see file.h).

#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file.h"

namespace trelmox::platform::next {
namespace {

// One ReadFile asks for at most 2^30 bytes, which also fits its DWORD count.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

// The system's error behind the runtime's last failure, or the layer's own
// words when it refused without one.
Failure FromRuntime(const char* words) {
  // _doserrno, the system's code behind the runtime's last failure, wins over errno.
  if (_doserrno != 0) return Failure{static_cast<long>(_doserrno), nullptr};
  // EISDIR without a system code is the folder refusal that Adopt sets itself.
  if (errno == EISDIR) return Failure{0, "is a folder"};
  return Failure{0, words};
}

void ForgetRuntimeErrors() {
  // Cleared before each call, so a code left from an earlier failure is never reported for this
  // one.
  _doserrno = 0;
  errno = 0;
}

}  // namespace

bool File::OpenForReading(const WideString& path, File* file, Failure* failure) {
  ForgetRuntimeErrors();
  if (platform::File::OpenForReading(path, &file->file_)) return true;
  if (LastFileFailure() == "is in use by another program") {
    *failure = Failure{ERROR_SHARING_VIOLATION, "is in use by another program"};
  } else {
    *failure = FromRuntime("the name has no form the system can use");
  }
  return false;
}

bool File::Size(std::uint64_t* size, Failure* failure) {
  ForgetRuntimeErrors();
  if (file_.Size(size)) return true;
  *failure = FromRuntime("is not a regular file");
  return false;
}

bool File::Read(void* buffer, std::size_t size, std::size_t* got, Failure* failure) {
  ForgetRuntimeErrors();
  const std::ptrdiff_t count = file_.Read(buffer, size);
  if (count < 0) {
    *failure = FromRuntime("cannot be read");
    return false;
  }
  *got = static_cast<std::size_t>(count);
  return true;
}

bool File::ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got,
                  Failure* failure) {
  // The runtime's file number is turned into the system handle, so that ReadFile can read at the
  // OVERLAPPED offset without moving the runtime's position.
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(static_cast<int>(file_.NativeHandle())));
  OVERLAPPED at{};
  // The 64-bit offset is split into halves: offset 0x100000010 gives Offset 0x10 and OffsetHigh 1.
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD count = 0;
  const DWORD chunk = static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer);
  if (!ReadFile(handle, buffer, chunk, &count, &at)) {
    const DWORD error = GetLastError();
    // Reading at or past the end fails with ERROR_HANDLE_EOF, which is reported as success with
    // *got 0, as on POSIX.
    if (error != ERROR_HANDLE_EOF) {
      *failure = Failure{static_cast<long>(error), nullptr};
      return false;
    }
    count = 0;
  }
  *got = count;
  return true;
}

bool File::Close(Failure* failure) {
  ForgetRuntimeErrors();
  if (file_.Close()) return true;
  *failure = FromRuntime("cannot be closed");
  return false;
}

}  // namespace trelmox::platform::next
