// Files on POSIX. Every system call goes through the table of posix_calls.h,
// so that tests can make any one of them fail.
//
// Holds are fcntl record locks: shared for readers, exclusive for writers.
// They belong to the process, so a hold ends exactly when the process closes
// the file: never later because a forked child or a reader of /proc still
// shares the open file description, as a flock(2) lock would. Other
// processes are excluded; the process itself never locks itself out.

#include "platform/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/codepage.h"
#include "platform/posix_calls.h"
#include "platform/posix_paths.h"

namespace trelmox::platform {
namespace {

// Larger transfers go in pieces; a single read or write never asks for more
// than the system promises to handle.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask

thread_local std::string t_lastFailure;

// Keeps errno's words for LastFileFailure; always false.
bool Failed() {
  t_lastFailure = std::strerror(errno);
  return false;
}

int OpenRetrying(const char* path, int flags, mode_t mode) {
  return OpenAnyLength(path, flags, static_cast<int>(mode));
}

bool FstatRetrying(int fd, struct stat* info) {
  return RetryOnInterrupt([&] { return CurrentPosixCalls().fstat(fd, info); }) == 0;
}

// close(2) is not retried: on Linux the descriptor is gone even when it
// reports EINTR, and a retry could close someone else's.
bool CloseDescriptor(int fd) { return CurrentPosixCalls().close(fd) == 0; }

// The system cannot lock on this file system at all (some network file
// systems): the file is used without a hold rather than not at all.
bool LockUnsupported(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

// Takes a hold of type F_RDLCK or F_WRLCK without waiting. False when
// another process holds the file or the lock fails for another reason.
bool TakeHold(int fd, short type) {
  const auto lock = [&] { return CurrentPosixCalls().lock(fd, type); };
  if (RetryOnInterrupt(lock) == 0 || LockUnsupported(errno)) return true;
  if (errno != EAGAIN && errno != EACCES) return Failed();
  t_lastFailure = "is in use by another program";
  return false;
}

bool TruncateRetrying(int fd) {
  return RetryOnInterrupt([&] { return CurrentPosixCalls().ftruncate(fd, 0); }) == 0;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const std::size_t chunk = size < kMaxTransfer ? size : kMaxTransfer;
    const ssize_t written = CurrentPosixCalls().write(fd, bytes, chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write that takes nothing would loop for ever; the device is full.
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Closes `fd` on every path out of an open that does not hand it on.
class DescriptorGuard {
 public:
  explicit DescriptorGuard(int fd) : fd_(fd) {}
  ~DescriptorGuard() {
    if (fd_ >= 0) CloseDescriptor(fd_);
  }
  DescriptorGuard(const DescriptorGuard&) = delete;
  DescriptorGuard& operator=(const DescriptorGuard&) = delete;
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace

const std::string& LastFileFailure() { return t_lastFailure; }

bool File::OpenForReading(const std::string& path, File* file) {
  *file = File();
  const int descriptor = OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (descriptor < 0) return Failed();
  DescriptorGuard guard(descriptor);
  struct stat info {};
  if (!FstatRetrying(descriptor, &info)) return Failed();
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return Failed();
  }
  if (S_ISREG(info.st_mode) && !TakeHold(descriptor, F_RDLCK)) return false;
  file->handle_ = guard.Release();
  return true;
}

bool File::OpenForReading(const WideString& path, File* file) {
  std::string narrow;
  if (!WideToAnsi(path, &narrow)) {
    *file = File();
    return false;
  }
  return OpenForReading(narrow, file);
}

bool File::OpenStandardOutput(File* file) {
  *file = File();
  const int descriptor = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (descriptor < 0) return false;
  file->handle_ = descriptor;
  return true;
}

bool File::OpenForWriting(const std::string& path, File* file) {
  *file = File();
  // O_NOCTTY: a terminal written in place never becomes the controlling one.
  const int descriptor =
      OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, kNewFileMode);
  if (descriptor < 0) return Failed();
  DescriptorGuard guard(descriptor);
  struct stat info {};
  if (!FstatRetrying(descriptor, &info)) return Failed();
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return Failed();
  }
  // Pipes and devices are written as they are: nothing to hold or empty.
  if (S_ISREG(info.st_mode)) {
    // The hold comes first, so that a file someone else has open is never
    // emptied.
    if (!TakeHold(descriptor, F_WRLCK)) return false;
    if (!TruncateRetrying(descriptor)) return Failed();
  }
  file->handle_ = guard.Release();
  return true;
}

std::ptrdiff_t File::Read(void* buffer, std::size_t size) {
  if (!IsOpen()) return -1;
  const std::size_t chunk = size < kMaxTransfer ? size : kMaxTransfer;
  const int fd = static_cast<int>(handle_);
  const ssize_t count =
      RetryOnInterrupt([&] { return CurrentPosixCalls().read(fd, buffer, chunk); });
  return count < 0 ? -1 : count;
}

bool File::Write(const void* data, std::size_t size) {
  if (!IsOpen()) return false;
  return WriteAll(static_cast<int>(handle_), data, size) || Failed();
}

bool File::Size(std::uint64_t* size) {
  struct stat info {};
  if (!IsOpen() || !FstatRetrying(static_cast<int>(handle_), &info) || !S_ISREG(info.st_mode)) {
    return false;
  }
  *size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool File::Close() {
  if (!IsOpen()) return false;
  const int fd = static_cast<int>(std::exchange(handle_, -1));
  return CloseDescriptor(fd) || Failed();
}

}  // namespace trelmox::platform
