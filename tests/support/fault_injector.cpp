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

int Open(const char* path, int flags, mode_t mode) {
  return Fails(Call::kOpen) ? -1 : RealPosixCalls().open(path, flags, mode);
}
ssize_t Read(int fd, void* buffer, std::size_t size) {
  if (Fails(Call::kRead)) return -1;
  if (g_plan.read_limit != 0 && size > g_plan.read_limit) size = g_plan.read_limit;
  return RealPosixCalls().read(fd, buffer, size);
}
ssize_t Write(int fd, const void* data, std::size_t size) {
  if (Fails(Call::kWrite)) return -1;
  if (g_plan.write_limit != 0 && size > g_plan.write_limit) size = g_plan.write_limit;
  return RealPosixCalls().write(fd, data, size);
}
int Fsync(int fd) { return Fails(Call::kFsync) ? -1 : RealPosixCalls().fsync(fd); }
// A failed close still releases the descriptor, as on Linux.
int Close(int fd) {
  const bool fails = Fails(Call::kClose);
  const int saved = errno;
  const int result = RealPosixCalls().close(fd);
  if (!fails) return result;
  errno = saved;
  return -1;
}
int Rename(const char* from, const char* to) {
  return Fails(Call::kRename) ? -1 : RealPosixCalls().rename(from, to);
}
int Unlink(const char* path) { return Fails(Call::kUnlink) ? -1 : RealPosixCalls().unlink(path); }
int Flock(int fd, int operation) {
  return Fails(Call::kFlock) ? -1 : RealPosixCalls().flock(fd, operation);
}
int Ftruncate(int fd, off_t length) {
  return Fails(Call::kFtruncate) ? -1 : RealPosixCalls().ftruncate(fd, length);
}
int Fstat(int fd, struct stat* info) {
  return Fails(Call::kFstat) ? -1 : RealPosixCalls().fstat(fd, info);
}
int Fchmod(int fd, mode_t mode) {
  return Fails(Call::kFchmod) ? -1 : RealPosixCalls().fchmod(fd, mode);
}
int Stat(const char* path, struct stat* info) {
  return Fails(Call::kStat) ? -1 : RealPosixCalls().stat(path, info);
}
int Access(const char* path, int mode) {
  return Fails(Call::kAccess) ? -1 : RealPosixCalls().access(path, mode);
}

constexpr PosixCalls kInjectingCalls = {
    .open = Open,
    .read = Read,
    .write = Write,
    .fsync = Fsync,
    .close = Close,
    .rename = Rename,
    .unlink = Unlink,
    .flock = Flock,
    .ftruncate = Ftruncate,
    .fstat = Fstat,
    .fchmod = Fchmod,
    .stat = Stat,
    .access = Access,
};

}  // namespace

const char* CallName(Call call) {
  static constexpr const char* kNames[kKinds] = {"open",   "read",   "write", "fsync",     "close",
                                                 "rename", "unlink", "flock", "ftruncate", "fstat",
                                                 "fchmod", "stat",   "access"};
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

int FaultInjector::count(Call call) const { return g_plan.calls[static_cast<int>(call)]; }

}  // namespace trelmox::testing
