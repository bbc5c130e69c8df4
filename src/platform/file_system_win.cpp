// Files on Windows, through the C runtime's low-level files in binary mode
// (text_file.cpp does the text-mode translation on top).
//
// Holds are the system's share modes, taken as the file opens: a reader lets
// other readers in but no writer, a writer lets nobody in. A writer's file is
// emptied by the open itself, which the system does only once the share check
// has passed, so a file someone else has open is never emptied. A file that
// a conversion replaces is held by a name made of its identity instead
// (os_files_win.cpp); a reader asks for that hold too.
//
// A path too long for the classic limit is opened by its "\\?\" form, which
// the replace primitives make (os_files.h); shorter paths go to the runtime
// as given.

#include "platform/file_system.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/codepage.h"
#include "platform/os_files.h"
#include "platform/os_files_win.h"

namespace trelmox::platform {
namespace {

// Larger transfers go in pieces: the runtime counts bytes in an int.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

constexpr int kReadFlags = _O_RDONLY | _O_BINARY | _O_NOINHERIT;
constexpr int kWriteFlags = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT;
constexpr int kNewFileMode = _S_IREAD | _S_IWRITE;

thread_local std::string t_lastFailure;

// Keeps the runtime's words for errno for LastFileFailure; always false.
bool Failed() {
  char words[256] = {};
  strerror_s(words, sizeof words, errno);
  t_lastFailure = words;
  return false;
}

bool IsFolder(int fd) {
  struct _stat64 info {};
  return _fstat64(fd, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFDIR;
}

// Hands `fd` to `file` unless it is a folder (which the system normally
// refuses to open already).
bool Adopt(int fd, std::intptr_t* handle) {
  if (IsFolder(fd)) {
    _close(fd);
    errno = EISDIR;
    return Failed();
  }
  *handle = fd;
  return true;
}

// The "\\?\" form of `path` when its full form reaches the classic limit;
// false when `path` is short enough to open as it is.
bool LongName(const WideString& path, WideString* name) {
  os::NativeName full;
  if (!os::NativeFromWide(path, &full) || full.size() < MAX_PATH) return false;
  *name = std::move(full);
  return true;
}

bool LongName(const std::string& path, WideString* name) {
  WideString wide;
  return AnsiToWide(path, &wide) && LongName(wide, name);
}

// Opens `path` with the runtime's share mode `share`, by its long form when
// it needs one.
template <typename Path>
bool OpenShared(const Path& path, int flags, int share, int mode, int* fd) {
  WideString name;
  if (LongName(path, &name)) return _wsopen_s(fd, name.c_str(), flags, share, mode) == 0;
  if constexpr (std::is_same_v<Path, std::string>) {
    return _sopen_s(fd, path.c_str(), flags, share, mode) == 0;
  } else {
    return _wsopen_s(fd, path.c_str(), flags, share, mode) == 0;
  }
}

// Opens `path` for reading, unless another conversion is replacing the file:
// a reader then fails as it would while a writer has the file open, so no
// conversion reads a file that another one is about to replace.
template <typename Path>
bool OpenHeldForReading(const Path& path, int* fd) {
  if (!OpenShared(path, kReadFlags, _SH_DENYWR, 0, fd)) return Failed();
  if (os::HeldForReplacing(_get_osfhandle(*fd))) {
    _close(*fd);
    *fd = -1;
    t_lastFailure = "is in use by another program";
    return false;
  }
  return true;
}

}  // namespace

const std::string& LastFileFailure() { return t_lastFailure; }

bool File::OpenStandardOutput(File* file) {
  *file = File();
  const int fd = _dup(1);
  if (fd < 0) return Failed();
  // The text streams do their own line ends: the copy writes bytes as given.
  _setmode(fd, _O_BINARY);
  file->handle_ = fd;
  return true;
}

bool File::OpenForReading(const std::string& path, File* file) {
  *file = File();
  int fd = -1;
  if (!OpenHeldForReading(path, &fd)) return false;
  return Adopt(fd, &file->handle_);
}

bool File::OpenForReading(const WideString& path, File* file) {
  *file = File();
  int fd = -1;
  if (!OpenHeldForReading(path, &fd)) return false;
  return Adopt(fd, &file->handle_);
}

bool File::OpenForWriting(const std::string& path, File* file) {
  *file = File();
  int fd = -1;
  if (!OpenShared(path, kWriteFlags, _SH_DENYRW, kNewFileMode, &fd)) return Failed();
  return Adopt(fd, &file->handle_);
}

std::ptrdiff_t File::Read(void* buffer, std::size_t size) {
  if (!IsOpen()) return -1;
  const std::size_t chunk = size < kMaxTransfer ? size : kMaxTransfer;
  const int count = _read(static_cast<int>(handle_), buffer, static_cast<unsigned>(chunk));
  return count < 0 ? -1 : count;
}

bool File::Write(const void* data, std::size_t size) {
  if (!IsOpen()) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const std::size_t chunk = size < kMaxTransfer ? size : kMaxTransfer;
    const int written = _write(static_cast<int>(handle_), bytes, static_cast<unsigned>(chunk));
    // A write that takes nothing would loop for ever; the disk is full.
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return Failed();
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool File::Size(std::uint64_t* size) {
  if (!IsOpen()) return false;
  struct _stat64 info {};
  if (_fstat64(static_cast<int>(handle_), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
    return false;
  }
  const __int64 length = _filelengthi64(static_cast<int>(handle_));
  if (length < 0) return false;
  *size = static_cast<std::uint64_t>(length);
  return true;
}

bool File::Close() {
  if (!IsOpen()) return false;
  const int fd = static_cast<int>(std::exchange(handle_, -1));
  return _close(fd) == 0 || Failed();
}

}  // namespace trelmox::platform
