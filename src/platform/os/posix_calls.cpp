// The real system-call table and the switch that replaces it.

#include "platform/os/posix_calls.h"

#include <sys/random.h>
#include <unistd.h>

#include <cstdio>  // renameat2

#include <atomic>

namespace trelmox::platform {
namespace {

// openat(2) and fcntl(2) are variadic; the table wants fixed signatures.
int RealOpenat(int folder, const char* path, int flags, mode_t mode) {
  return ::openat(folder, path, flags, mode);
}
ssize_t RealRead(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }
ssize_t RealPread(int fd, void* buffer, std::size_t size, off_t offset) {
  return ::pread(fd, buffer, size, offset);
}
ssize_t RealWrite(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
ssize_t RealPwrite(int fd, const void* data, std::size_t size, off_t offset) {
  return ::pwrite(fd, data, size, offset);
}
int RealFsync(int fd) { return ::fsync(fd); }
int RealSyncfs(int fd) { return ::syncfs(fd); }
int RealClose(int fd) { return ::close(fd); }
int RealRenameat(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  return ::renameat2(fromFolder, from, toFolder, to, flags);
}
int RealLinkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  return ::linkat(fromFolder, from, toFolder, to, flags);
}
int RealUnlinkat(int folder, const char* path, int flags) {
  return ::unlinkat(folder, path, flags);
}
int RealLock(int fd, short type) {
  struct flock region {};
  region.l_type = type;
  region.l_whence = SEEK_SET;  // start 0, length 0: the whole file, however long
  return ::fcntl(fd, F_SETLK, &region);
}
int RealDupfd(int fd, int lowest) { return ::fcntl(fd, F_DUPFD_CLOEXEC, lowest); }
int RealFtruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int RealFstat(int fd, struct stat* info) { return ::fstat(fd, info); }
int RealFstatat(int folder, const char* path, struct stat* info, int flags) {
  return ::fstatat(folder, path, info, flags);
}
int RealFchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int RealFchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
ssize_t RealReadlinkat(int folder, const char* path, char* buffer, std::size_t size) {
  return ::readlinkat(folder, path, buffer, size);
}
int RealAccess(const char* path, int mode) { return ::access(path, mode); }
ssize_t RealGetrandom(void* buffer, std::size_t size, unsigned flags) {
  return ::getrandom(buffer, size, flags);
}

constexpr PosixCalls kRealCalls = {
    .openat = RealOpenat,
    .read = RealRead,
    .pread = RealPread,
    .write = RealWrite,
    .pwrite = RealPwrite,
    .fsync = RealFsync,
    .syncfs = RealSyncfs,
    .close = RealClose,
    .renameat = RealRenameat,
    .linkat = RealLinkat,
    .unlinkat = RealUnlinkat,
    .lock = RealLock,
    .dupfd = RealDupfd,
    .ftruncate = RealFtruncate,
    .fstat = RealFstat,
    .fstatat = RealFstatat,
    .fchmod = RealFchmod,
    .fchown = RealFchown,
    .readlinkat = RealReadlinkat,
    .access = RealAccess,
    .getrandom = RealGetrandom,
};

constinit std::atomic<const PosixCalls*> g_current{&kRealCalls};

}  // namespace

const PosixCalls& RealPosixCalls() { return kRealCalls; }

const PosixCalls& CurrentPosixCalls() { return *g_current.load(std::memory_order_acquire); }

ScopedPosixCalls::ScopedPosixCalls(const PosixCalls& calls)
    : previous_(g_current.exchange(&calls, std::memory_order_acq_rel)) {}

ScopedPosixCalls::~ScopedPosixCalls() { g_current.store(previous_, std::memory_order_release); }

}  // namespace trelmox::platform
