// The real system-call table.

#include "platform/os/posix_calls.h"

#include <sys/random.h>
#include <unistd.h>

#include <cstdio>  // renameat2

namespace trelmox::platform {
namespace {

// openat(2) and fcntl(2) are variadic; the table wants fixed signatures.
// Every other entry is the call itself.
int RealOpenat(int folder, const char* path, int flags, mode_t mode) {
  return ::openat(folder, path, flags, mode);
}
int RealLock(int fd, short type) {
  struct flock region {};
  region.l_type = type;
  region.l_whence = SEEK_SET;  // start 0, length 0: the whole file, however long
  return ::fcntl(fd, F_SETLK, &region);
}
int RealDupfd(int fd, int lowest) { return ::fcntl(fd, F_DUPFD_CLOEXEC, lowest); }

constexpr PosixCalls kRealCalls = {
    .openat = RealOpenat,
    .read = ::read,
    .pread = ::pread,
    .write = ::write,
    .pwrite = ::pwrite,
    .fsync = ::fsync,
    .syncfs = ::syncfs,
    .sync_file_range = ::sync_file_range,
    .close = ::close,
    .renameat = ::renameat2,
    .linkat = ::linkat,
    .unlinkat = ::unlinkat,
    .lock = RealLock,
    .dupfd = RealDupfd,
    .ftruncate = ::ftruncate,
    .fstat = ::fstat,
    .fstatat = ::fstatat,
    .fchmod = ::fchmod,
    .fchown = ::fchown,
    .readlinkat = ::readlinkat,
    .access = ::access,
    .getrandom = ::getrandom,
};

}  // namespace

const PosixCalls& RealPosixCalls() { return kRealCalls; }

const PosixCalls& CurrentPosixCalls() { return ScopedPosixCalls::Current(kRealCalls); }

}  // namespace trelmox::platform
