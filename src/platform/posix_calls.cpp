// The real system-call table and the switch that replaces it.

#include "platform/posix_calls.h"

#include <sys/file.h>
#include <unistd.h>

#include <atomic>

namespace trelmox::platform {
namespace {

// open(2) is variadic; the table wants a fixed signature.
int RealOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
// Each wrapper forwards its arguments unchanged, so the -1 result and errno are exactly those of
// the system call.
ssize_t RealRead(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }
ssize_t RealWrite(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int RealFsync(int fd) { return ::fsync(fd); }
int RealClose(int fd) { return ::close(fd); }
int RealRename(const char* from, const char* to) { return ::rename(from, to); }
int RealUnlink(const char* path) { return ::unlink(path); }
int RealFlock(int fd, int operation) { return ::flock(fd, operation); }
int RealFtruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int RealFstat(int fd, struct stat* info) { return ::fstat(fd, info); }
int RealFchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int RealStat(const char* path, struct stat* info) { return ::stat(path, info); }
int RealAccess(const char* path, int mode) { return ::access(path, mode); }

constexpr PosixCalls kRealCalls = {
    .open = RealOpen,
    .read = RealRead,
    .write = RealWrite,
    .fsync = RealFsync,
    .close = RealClose,
    .rename = RealRename,
    .unlink = RealUnlink,
    .flock = RealFlock,
    .ftruncate = RealFtruncate,
    .fstat = RealFstat,
    .fchmod = RealFchmod,
    .stat = RealStat,
    .access = RealAccess,
};

// constinit fixes the pointer before any dynamic initialization, so a call made while another
// file's statics are built already sees the real table.
constinit std::atomic<const PosixCalls*> g_current{&kRealCalls};

}  // namespace

const PosixCalls& RealPosixCalls() { return kRealCalls; }

// The acquire load pairs with the guards' exchange and store, so a table filled in before its
// guard was made is seen whole. The reference stays tied to whichever table was current at the
// load, even after a guard ends.
const PosixCalls& CurrentPosixCalls() { return *g_current.load(std::memory_order_acquire); }

// The exchange returns the table in force in the same step that replaces it, so each nested guard
// remembers the one below it.
ScopedPosixCalls::ScopedPosixCalls(const PosixCalls& calls)
    : previous_(g_current.exchange(&calls, std::memory_order_acq_rel)) {}

// Restores only what this guard replaced: destroyed before an inner guard, it would leave that
// inner guard's table in force until the inner guard restores this one's.
ScopedPosixCalls::~ScopedPosixCalls() { g_current.store(previous_, std::memory_order_release); }

}  // namespace trelmox::platform
