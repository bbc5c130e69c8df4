// Files on Windows, through the C runtime's low-level files in binary mode
// (text_file.cpp does the text-mode translation on top).
//
// Holds are the system's share modes, taken as the file opens: a reader lets
// other readers in but no writer, a writer lets nobody in. A writer's file is
// emptied by the open itself, which the system does only once the share check
// has passed, so a file someone else has open is never emptied.

#include "platform/file_system.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace trelmox::platform {
namespace {

// Larger transfers go in pieces: the runtime counts bytes in an int.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

constexpr int kReadFlags = _O_RDONLY | _O_BINARY | _O_NOINHERIT;
constexpr int kWriteFlags = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT;
constexpr int kCreateNewFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT;
constexpr int kNewFileMode = _S_IREAD | _S_IWRITE;

bool IsFolder(int fd) {
  struct _stat64 info {};
  return _fstat64(fd, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFDIR;
}

// Hands `fd` to `file` unless it is a folder (which the system normally
// refuses to open already).
bool Adopt(int fd, std::intptr_t* handle) {
  if (IsFolder(fd)) {
    _close(fd);
    return false;
  }
  *handle = fd;
  return true;
}

// Eight hex digits that another writer in the same folder is unlikely to
// pick; _O_EXCL settles the rare clash.
WideString UniqueSuffix() {
  static LONG counter = 0;
  std::uint32_t mix = static_cast<std::uint32_t>(InterlockedIncrement(&counter)) * 0x9E3779B9u;
  LARGE_INTEGER ticks{};
  QueryPerformanceCounter(&ticks);
  mix ^= static_cast<std::uint32_t>(ticks.QuadPart) ^ (GetCurrentProcessId() << 16);
  // A 32-bit finaliser (murmur3's) spreads the few changing bits.
  mix ^= mix >> 16;
  mix *= 0x85EBCA6Bu;
  mix ^= mix >> 13;
  mix *= 0xC2B2AE35u;
  mix ^= mix >> 16;
  static constexpr WideChar kHex[] = L"0123456789abcdef";
  WideString suffix;
  for (int i = 0; i < 8; ++i) {
    suffix.push_back(kHex[mix & 0xFu]);
    mix >>= 4;
  }
  return suffix;
}

// Creates a new file whose name is `prefix` + a unique suffix + `extension`;
// its descriptor and name, or -1 with errno set.
int CreateUniqueFile(const WideString& prefix, const WideString& extension, WideString* name) {
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    *name = prefix + UniqueSuffix() + extension;
    int fd = -1;
    const errno_t error = _wsopen_s(&fd, name->c_str(), kCreateNewFlags, _SH_DENYRW, kNewFileMode);
    if (error == 0) return fd;
    if (error != EEXIST) {
      errno = error;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

// The folder part of `path` with its separator ("" for a bare name, "C:" for a
// drive-relative one).
WideString FolderOf(const WideString& path) {
  const std::size_t separator = path.find_last_of(L"\\/:");
  return separator == WideString::npos ? WideString() : path.substr(0, separator + 1);
}

// The temporary file beside `final_path`: "<final>.tmp-XXXXXXXX", or a short
// name in the same folder when the long one does not fit the system's path
// limit (the runtime reports that as a missing file).
int CreateTempBeside(const WideString& final_path, WideString* temp_path) {
  const int fd = CreateUniqueFile(final_path + L".tmp-", WideString(), temp_path);
  if (fd >= 0 || errno == EEXIST) return fd;
  return CreateUniqueFile(FolderOf(final_path) + L"~trelmox-", L".tmp", temp_path);
}

// A folder cannot be replaced by a file, and a read-only file is not
// replaced behind its owner's back. Windows' rename refuses a read-only
// destination too, but Wine's does not.
bool IsIrreplaceable(const WideString& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

}  // namespace

bool File::OpenForReading(const std::string& path, File* file) {
  *file = File();
  int fd = -1;
  if (_sopen_s(&fd, path.c_str(), kReadFlags, _SH_DENYWR, 0) != 0) return false;
  return Adopt(fd, &file->handle_);
}

bool File::OpenForReading(const WideString& path, File* file) {
  *file = File();
  int fd = -1;
  if (_wsopen_s(&fd, path.c_str(), kReadFlags, _SH_DENYWR, 0) != 0) return false;
  return Adopt(fd, &file->handle_);
}

bool File::OpenForWriting(const std::string& path, File* file) {
  *file = File();
  int fd = -1;
  if (_sopen_s(&fd, path.c_str(), kWriteFlags, _SH_DENYRW, kNewFileMode) != 0) return false;
  return Adopt(fd, &file->handle_);
}

std::ptrdiff_t File::Read(void* buffer, std::size_t size) {
  if (!is_open()) return -1;
  const std::size_t chunk = size < kMaxTransfer ? size : kMaxTransfer;
  const int count = _read(static_cast<int>(handle_), buffer, static_cast<unsigned>(chunk));
  return count < 0 ? -1 : count;
}

bool File::Write(const void* data, std::size_t size) {
  if (!is_open()) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const std::size_t chunk = size < kMaxTransfer ? size : kMaxTransfer;
    const int written = _write(static_cast<int>(handle_), bytes, static_cast<unsigned>(chunk));
    // A write that takes nothing would loop for ever; the disk is full.
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool File::Size(std::uint64_t* size) {
  if (!is_open()) return false;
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
  if (!is_open()) return false;
  const int fd = static_cast<int>(std::exchange(handle_, -1));
  return _close(fd) == 0;
}

AtomicFileWriter::~AtomicFileWriter() {
  if (!temp_path_.empty() || temp_.is_open()) Abandon();
}

bool AtomicFileWriter::Begin(const WideString& path) {
  if (!temp_path_.empty() || temp_.is_open()) Abandon();
  failed_ = true;  // until a temporary file exists
  if (path.empty()) return false;
  final_path_ = path;
  // Fail before leaving anything behind.
  if (IsIrreplaceable(final_path_)) return false;
  const int fd = CreateTempBeside(final_path_, &temp_path_);
  if (fd < 0) {
    temp_path_.clear();
    return false;
  }
  temp_.handle_ = fd;
  failed_ = false;
  return true;
}

bool AtomicFileWriter::Commit() {
  if (failed_ || !temp_.is_open()) {
    Abandon();
    return false;
  }
  // The content reaches the disk before the name points at it.
  if (_commit(static_cast<int>(temp_.handle_)) != 0 || !temp_.Close()) {
    Abandon();
    return false;
  }
  // Fails, leaving the destination as it was, while someone else has the
  // destination open or it is read-only. Another save replacing the same
  // file holds it for a moment only: the replace is tried again for about
  // half a second before the save gives up.
  constexpr int kAttempts = 25;
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(temp_path_.c_str(), final_path_.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      break;
    }
    const DWORD error = GetLastError();
    if (attempt == kAttempts ||
        (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)) {
      Abandon();
      return false;
    }
    Sleep(20);
  }
  temp_path_.clear();
  failed_ = true;  // the writer is spent either way
  return true;
}

void AtomicFileWriter::Abandon() {
  if (temp_.is_open()) temp_.Close();
  if (!temp_path_.empty()) {
    DeleteFileW(temp_path_.c_str());
    temp_path_.clear();
  }
  failed_ = true;
}

}  // namespace trelmox::platform
