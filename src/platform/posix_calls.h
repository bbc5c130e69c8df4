#pragma once
// The system calls the POSIX file layer makes, gathered in one table so that
// tests can replace them: make the n-th write fail with ENOSPC, a close fail
// with EIO, a write come back short. Production code only ever sees the real
// calls. Each entry behaves as the system call of the same name: a result of
// -1 with errno set on failure. (Resolving a symbolic link and picking a
// random temporary name use the C library directly: they change nothing.)

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace trelmox::platform {

struct PosixCalls {
  // open(2) with its mode always given (used only with O_CREAT).
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, std::size_t size);
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*flock)(int fd, int operation);
  int (*ftruncate)(int fd, off_t length);
  int (*fstat)(int fd, struct stat* info);
  int (*fchmod)(int fd, mode_t mode);
  int (*stat)(const char* path, struct stat* info);
  int (*access)(const char* path, int mode);
};

// The table of the real system calls.
const PosixCalls& RealPosixCalls();

// The table in force: the real one unless a ScopedPosixCalls has replaced it.
const PosixCalls& CurrentPosixCalls();

// A test that changes one call copies the real table and replaces that entry:
//   PosixCalls calls = RealPosixCalls();
//   calls.fsync = FailingFsync;
//   ScopedPosixCalls scope(calls);
//
// Puts `calls` in force for its lifetime and the previous table back after.
// `calls` must outlive the guard. Guards nest; destroy them in reverse order.
class ScopedPosixCalls {
 public:
  explicit ScopedPosixCalls(const PosixCalls& calls);
  ~ScopedPosixCalls();
  ScopedPosixCalls(const ScopedPosixCalls&) = delete;
  ScopedPosixCalls& operator=(const ScopedPosixCalls&) = delete;

 private:
  const PosixCalls* previous_;
};

}  // namespace trelmox::platform
