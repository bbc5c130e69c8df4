#pragma once
// The system calls the POSIX file layer makes, gathered in one table so that
// tests can replace them: make the n-th write fail with ENOSPC, a close fail
// with EIO, a write come back short, a file system without unnamed files.
// Production code only ever sees the real calls. Each entry behaves as the
// system call of the same name: a result of -1 with errno set on failure.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

#include "platform/os/scoped_calls.h"

namespace trelmox::platform {

struct PosixCalls {
  // openat(2) with its mode always given (used only with O_CREAT or
  // O_TMPFILE); AT_FDCWD as `folder` for a path from the working folder.
  int (*openat)(int folder, const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, std::size_t size);
  ssize_t (*pread)(int fd, void* buffer, std::size_t size, off_t offset);
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  ssize_t (*pwrite)(int fd, const void* data, std::size_t size, off_t offset);
  int (*fsync)(int fd);
  int (*syncfs)(int fd);
  int (*sync_file_range)(int fd, off64_t offset, off64_t size, unsigned flags);
  int (*close)(int fd);
  // renameat2(2): `flags` 0 (renameat), RENAME_EXCHANGE or RENAME_NOREPLACE.
  int (*renameat)(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags);
  int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
  int (*unlinkat)(int folder, const char* path, int flags);
  // fcntl(2) F_SETLK over the whole file with a lock of `type` (F_RDLCK,
  // F_WRLCK or F_UNLCK).
  int (*lock)(int fd, short type);
  // fcntl(2) F_DUPFD_CLOEXEC: a copy of `fd` numbered `lowest` or above.
  int (*dupfd)(int fd, int lowest);
  int (*ftruncate)(int fd, off_t length);
  int (*fstat)(int fd, struct stat* info);
  int (*fstatat)(int folder, const char* path, struct stat* info, int flags);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  ssize_t (*readlinkat)(int folder, const char* path, char* buffer, std::size_t size);
  int (*access)(const char* path, int mode);
  // getrandom(2): up to `size` random bytes.
  ssize_t (*getrandom)(void* buffer, std::size_t size, unsigned flags);
};

// The table of the real system calls.
const PosixCalls& RealPosixCalls();

// The table in force: the real one unless a ScopedPosixCalls has replaced it.
const PosixCalls& CurrentPosixCalls();

// A test that changes one call copies the real table and replaces that entry:
//   PosixCalls calls = RealPosixCalls();
//   calls.fsync = FailingFsync;
//   ScopedPosixCalls scope(calls);
using ScopedPosixCalls = ScopedCalls<PosixCalls>;

}  // namespace trelmox::platform
