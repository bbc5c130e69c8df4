#include "support/fault_injector.h"

#include <cerrno>

namespace trelmox::testing {
namespace {

using platform::PosixCalls;
using platform::RealPosixCalls;

constexpr int kKinds = static_cast<int>(Call::kCount);

struct Plan {
  int calls[kKinds] = {};
  int fail_at[kKinds] = {};  // call number that fails; 0 for none, -1 for all
  int error[kKinds] = {};
  std::size_t write_limit = 0;  // 0: no limit
  std::size_t read_limit = 0;
};

Plan g_plan;

// Counts the call and answers true (with errno set) when it is to fail.
bool Fails(Call call) {
  const int kind = static_cast<int>(call);
  const int number = ++g_plan.calls[kind];
  if (g_plan.fail_at[kind] == -1 || g_plan.fail_at[kind] == number) {
    errno = g_plan.error[kind];
    return true;
  }
  return false;
}

int Openat(int folder, const char* path, int flags, mode_t mode) {
#ifdef O_TMPFILE
  const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
#else
  const bool unnamed = false;
#endif
  return Fails(unnamed ? Call::kOpenUnnamed : Call::kOpen)
             ? -1
             : RealPosixCalls().openat(folder, path, flags, mode);
}
ssize_t Read(int fd, void* buffer, std::size_t size) {
  if (Fails(Call::kRead)) return -1;
  if (g_plan.read_limit != 0 && size > g_plan.read_limit) size = g_plan.read_limit;
  return RealPosixCalls().read(fd, buffer, size);
}

// A positioned read counts as a read.
ssize_t Pread(int fd, void* buffer, std::size_t size, off_t offset) {
  if (Fails(Call::kRead)) return -1;
  if (g_plan.read_limit != 0 && size > g_plan.read_limit) size = g_plan.read_limit;
  return RealPosixCalls().pread(fd, buffer, size, offset);
}
ssize_t Write(int fd, const void* data, std::size_t size) {
  if (Fails(Call::kWrite)) return -1;
  if (g_plan.write_limit != 0 && size > g_plan.write_limit) size = g_plan.write_limit;
  return RealPosixCalls().write(fd, data, size);
}
int Fsync(int fd) { return Fails(Call::kFsync) ? -1 : RealPosixCalls().fsync(fd); }
int Syncfs(int fd) { return Fails(Call::kSyncfs) ? -1 : RealPosixCalls().syncfs(fd); }
// A failed close still releases the descriptor, as on Linux.
int Close(int fd) {
  const bool fails = Fails(Call::kClose);
  const int saved = errno;
  const int result = RealPosixCalls().close(fd);
  if (!fails) return result;
  errno = saved;
  return -1;
}
int Renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  return Fails(Call::kRename) ? -1 : RealPosixCalls().renameat(fromFolder, from, toFolder, to);
}
int Linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  return Fails(Call::kLink) ? -1
                            : RealPosixCalls().linkat(fromFolder, from, toFolder, to, flags);
}
int Unlinkat(int folder, const char* path, int flags) {
  return Fails(Call::kUnlink) ? -1 : RealPosixCalls().unlinkat(folder, path, flags);
}
int Lock(int fd, short type) { return Fails(Call::kLock) ? -1 : RealPosixCalls().lock(fd, type); }
int Ftruncate(int fd, off_t length) {
  return Fails(Call::kFtruncate) ? -1 : RealPosixCalls().ftruncate(fd, length);
}
int Fstat(int fd, struct stat* info) {
  return Fails(Call::kFstat) ? -1 : RealPosixCalls().fstat(fd, info);
}
int Fstatat(int folder, const char* path, struct stat* info, int flags) {
  return Fails(Call::kFstat) ? -1 : RealPosixCalls().fstatat(folder, path, info, flags);
}
int Fchmod(int fd, mode_t mode) {
  return Fails(Call::kFchmod) ? -1 : RealPosixCalls().fchmod(fd, mode);
}
int Fchown(int fd, uid_t owner, gid_t group) {
  return Fails(Call::kFchown) ? -1 : RealPosixCalls().fchown(fd, owner, group);
}
ssize_t Readlinkat(int folder, const char* path, char* buffer, std::size_t size) {
  return Fails(Call::kReadlink) ? -1 : RealPosixCalls().readlinkat(folder, path, buffer, size);
}

constexpr PosixCalls kInjectingCalls = {
    .openat = Openat,
    .read = Read,
    .pread = Pread,
    .write = Write,
    .fsync = Fsync,
    .syncfs = Syncfs,
    .close = Close,
    .renameat = Renameat,
    .linkat = Linkat,
    .unlinkat = Unlinkat,
    .lock = Lock,
    .ftruncate = Ftruncate,
    .fstat = Fstat,
    .fstatat = Fstatat,
    .fchmod = Fchmod,
    .fchown = Fchown,
    .readlinkat = Readlinkat,
};

}  // namespace

const char* CallName(Call call) {
  static constexpr const char* kNames[kKinds] = {
      "open",   "open unnamed", "read",  "write", "fsync",     "syncfs", "close",  "rename",
      "link",   "unlink",       "lock",  "ftruncate", "fstat", "fchmod", "fchown", "readlink"};
  return kNames[static_cast<int>(call)];
}

FaultInjector::FaultInjector() : scope_(kInjectingCalls) { g_plan = Plan(); }

FaultInjector::~FaultInjector() { g_plan = Plan(); }

void FaultInjector::FailNth(Call call, int n, int error) {
  const int kind = static_cast<int>(call);
  g_plan.fail_at[kind] = g_plan.calls[kind] + n;
  g_plan.error[kind] = error;
}

void FaultInjector::FailAlways(Call call, int error) {
  const int kind = static_cast<int>(call);
  g_plan.fail_at[kind] = -1;
  g_plan.error[kind] = error;
}

void FaultInjector::LimitWrites(std::size_t bytes) { g_plan.write_limit = bytes; }

void FaultInjector::LimitReads(std::size_t bytes) { g_plan.read_limit = bytes; }

int FaultInjector::Count(Call call) const { return g_plan.calls[static_cast<int>(call)]; }

}  // namespace trelmox::testing
