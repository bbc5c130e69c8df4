// Files on POSIX. Every system call goes through the table of posix_calls.h,
// so that tests can make any one of them fail.
//
// Holds are flock(2) locks: shared for readers, exclusive for writers. They
// belong to the open file description, so two opens in one process exclude
// each other just as two processes do.

#include "platform/file_system.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/codepage.h"
#include "platform/posix_calls.h"

namespace trelmox::platform {
namespace {

// Larger transfers go in pieces; a single read or write never asks for more
// than the system promises to handle.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask

// Repeats a system call that a signal interrupted before it did anything.
template <typename Call>
auto RetryOnInterrupt(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

int OpenRetrying(const char* path, int flags, mode_t mode) {
  return RetryOnInterrupt([&] { return CurrentPosixCalls().open(path, flags, mode); });
}

bool FsyncRetrying(int fd) {
  return RetryOnInterrupt([&] { return CurrentPosixCalls().fsync(fd); }) == 0;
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

// Takes a flock hold without waiting. False when someone else holds the file
// or the lock fails for another reason.
bool TakeHold(int fd, int operation) {
  const auto lock = [&] { return CurrentPosixCalls().flock(fd, operation | LOCK_NB); };
  return RetryOnInterrupt(lock) == 0 || LockUnsupported(errno);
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
    if (written == 0) return false;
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

// The folder part of `path`: "." for a bare name, "/" for a file in the root.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Six characters of a name no other writer is likely to pick; O_EXCL settles
// the rare clash.
std::string RandomSuffix() {
  static std::atomic<std::uint64_t> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t mix = static_cast<std::uint64_t>(now.tv_nsec) ^
                      (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                      (static_cast<std::uint64_t>(getpid()) << 40) ^
                      (counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15u);
  // splitmix64's finaliser spreads the few changing bits over the whole word.
  mix = (mix ^ (mix >> 30)) * 0xBF58476D1CE4E5B9u;
  mix = (mix ^ (mix >> 27)) * 0x94D049BB133111EBu;
  mix ^= mix >> 31;
  static constexpr char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr std::uint64_t kAlphabetSize = sizeof(kAlphabet) - 1;
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    suffix.push_back(kAlphabet[mix % kAlphabetSize]);
    mix /= kAlphabetSize;
  }
  return suffix;
}

// Creates a new file whose name starts with `prefix`; its descriptor and name,
// or -1 with errno set.
int CreateUniqueFile(const std::string& prefix, std::string* name) {
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    *name = prefix + RandomSuffix();
    const int fd =
        OpenRetrying(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The temporary file beside `final_path`: "<final>.tmp-XXXXXX", or a short
// name in the same folder when the long one is too long for the system.
int CreateTempBeside(const std::string& final_path, std::string* temp_path) {
  const int fd = CreateUniqueFile(final_path + ".tmp-", temp_path);
  if (fd >= 0 || errno != ENAMETOOLONG) return fd;
  return CreateUniqueFile(FolderOf(final_path) + "/.trelmox-tmp-", temp_path);
}

// The path to replace: when `path` is a symbolic link, the file it leads to,
// so that the link survives the replacement.
std::string ResolveDestination(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;  // not there yet: created as named
  std::string result(resolved);
  std::free(resolved);
  return result;
}

}  // namespace

bool File::OpenForReading(const std::string& path, File* file) {
  *file = File();
  const int descriptor = OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (descriptor < 0) return false;
  DescriptorGuard guard(descriptor);
  struct stat info {};
  if (!FstatRetrying(descriptor, &info) || S_ISDIR(info.st_mode)) return false;
  if (S_ISREG(info.st_mode) && !TakeHold(descriptor, LOCK_SH)) return false;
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

bool File::OpenForWriting(const std::string& path, File* file) {
  *file = File();
  const int descriptor = OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kNewFileMode);
  if (descriptor < 0) return false;
  DescriptorGuard guard(descriptor);
  struct stat info {};
  if (!FstatRetrying(descriptor, &info) || S_ISDIR(info.st_mode)) return false;
  // Pipes and devices are written as they are: nothing to hold or empty.
  if (S_ISREG(info.st_mode)) {
    // The hold comes first, so that a file someone else has open is never
    // emptied.
    if (!TakeHold(descriptor, LOCK_EX) || !TruncateRetrying(descriptor)) return false;
  }
  file->handle_ = guard.Release();
  return true;
}

std::ptrdiff_t File::Read(void* buffer, std::size_t size) {
  if (!is_open()) return -1;
  const std::size_t chunk = size < kMaxTransfer ? size : kMaxTransfer;
  const int fd = static_cast<int>(handle_);
  const ssize_t count =
      RetryOnInterrupt([&] { return CurrentPosixCalls().read(fd, buffer, chunk); });
  return count < 0 ? -1 : count;
}

bool File::Write(const void* data, std::size_t size) {
  if (!is_open()) return false;
  return WriteAll(static_cast<int>(handle_), data, size);
}

bool File::Size(std::uint64_t* size) {
  struct stat info {};
  if (!is_open() || !FstatRetrying(static_cast<int>(handle_), &info) || !S_ISREG(info.st_mode)) {
    return false;
  }
  *size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool File::Close() {
  if (!is_open()) return false;
  const int fd = static_cast<int>(std::exchange(handle_, -1));
  return CloseDescriptor(fd);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (!temp_path_.empty() || temp_.is_open()) Abandon();
}

bool AtomicFileWriter::Begin(const WideString& path) {
  if (!temp_path_.empty() || temp_.is_open()) Abandon();
  failed_ = true;  // until a temporary file exists
  std::string narrow;
  if (!WideToAnsi(path, &narrow) || narrow.empty()) return false;
  final_path_ = ResolveDestination(narrow);

  // A folder cannot be replaced by a file, and a file the user may not write
  // is not replaced behind its back either; both fail before anything is
  // left behind. An existing file passes its permissions on to its
  // replacement.
  const char* const final_name = final_path_.c_str();
  struct stat existing {};
  bool keep_mode = false;
  if (RetryOnInterrupt([&] { return CurrentPosixCalls().stat(final_name, &existing); }) == 0) {
    if (S_ISDIR(existing.st_mode)) return false;
    keep_mode = S_ISREG(existing.st_mode);
    const auto may_write = [&] { return CurrentPosixCalls().access(final_name, W_OK); };
    if (keep_mode && RetryOnInterrupt(may_write) != 0 && errno == EACCES) return false;
  }

  const int fd = CreateTempBeside(final_path_, &temp_path_);
  if (fd < 0) {
    temp_path_.clear();
    return false;
  }
  temp_.handle_ = fd;
  const mode_t mode = existing.st_mode & 0777;
  if (keep_mode && RetryOnInterrupt([&] { return CurrentPosixCalls().fchmod(fd, mode); }) != 0) {
    Abandon();
    return false;
  }
  failed_ = false;
  return true;
}

bool AtomicFileWriter::Commit() {
  if (failed_ || !temp_.is_open()) {
    Abandon();
    return false;
  }
  // The content reaches the disk before the name points at it.
  if (!FsyncRetrying(static_cast<int>(temp_.handle_)) || !temp_.Close()) {
    Abandon();
    return false;
  }
  // The folder is opened before the rename, so that a folder that cannot be
  // synced fails the commit while the destination still has its old bytes.
  const std::string folder = FolderOf(final_path_);
  const int folder_fd = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (folder_fd < 0) {
    Abandon();
    return false;
  }
  DescriptorGuard folder_guard(folder_fd);
  const auto rename_over_final = [&] {
    return CurrentPosixCalls().rename(temp_path_.c_str(), final_path_.c_str());
  };
  if (RetryOnInterrupt(rename_over_final) != 0) {
    Abandon();
    return false;
  }
  temp_path_.clear();
  failed_ = true;  // the writer is spent either way
  // The new name reaches the disk. A file system that cannot sync folders
  // reports EINVAL; the rename stands there as well as it can.
  if (!FsyncRetrying(folder_fd) && errno != EINVAL) return false;
  return true;
}

void AtomicFileWriter::Abandon() {
  if (temp_.is_open()) temp_.Close();
  if (!temp_path_.empty()) {
    RetryOnInterrupt([&] { return CurrentPosixCalls().unlink(temp_path_.c_str()); });
    temp_path_.clear();
  }
  failed_ = true;
}

}  // namespace trelmox::platform
