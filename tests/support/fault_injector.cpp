/*
 * Routes every system call the code under test makes through a table of wrappers that count each
 * call by kind and ask the injector's plans whether it is to fail. A wrapper gathers its call's
 * facts (kind, descriptor or path, open flags). Fails counts them and matches them against the
 * plans kept in one shared State. A failing call returns -1 with the planned errno and never
 * reaches the real call; otherwise the wrapper calls the real table, clamping read and write sizes
 * when a limit is set. FaultInjector puts the table in force through its scope member and creates
 * and deletes the State, so the wrappers may only run while an injector exists.
 */
#include "support/fault_injector.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "support/fault_plans.h"

namespace trelmox::testing {
namespace {

using platform::PosixCalls;
using platform::RealPosixCalls;

// Sizes both the per-kind counters and the name table; kCount must stay the last enumerator.
constexpr int kKinds = static_cast<int>(Call::kCount);

// What is known of a call as it is made.
struct CallFacts {
  Call call;
  int fd = -1;                 // the descriptor it works on, or -1
  const char* path = nullptr;  // the path it names, or null
  int flags = 0;
};

using Plan = FaultPlan<CallMatch, int>;

// Shared by every wrapper through g_state; plans are kept in the order they were added.
struct State {
  int calls[kKinds] = {};
  std::vector<Plan> plans;
  // A nonzero limit clamps each write or pwrite to that many bytes, so the code meets short
  // writes; readLimit does the same for read and pread.
  std::size_t writeLimit = 0;  // 0: no limit
  std::size_t readLimit = 0;
};

// Set only from the injector's constructor to its destructor; every wrapper dereferences it
// without a check.
State* g_state = nullptr;

// Drops trailing slashes down to one remaining character, then keeps what follows the last slash:
// "a/b/" gives "b", "/" stays "/", and "b" stays "b".
std::string_view LastName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The last name of the path the call names, or of the file its descriptor
// is open on (read from /proc, outside the table).
std::string NameOf(const CallFacts& facts) {
  if (facts.path != nullptr) return std::string(LastName(facts.path));
  if (facts.fd < 0) return {};
  char target[4096];
  const std::string self = "/proc/self/fd/" + std::to_string(facts.fd);
  // The link is read with the plain call, not the table, so this look is neither counted nor
  // failed; an unreadable link gives an empty name, which only plans without a name match.
  const ssize_t length = ::readlink(self.c_str(), target, sizeof target - 1);
  if (length < 0) return {};
  std::string_view name(target, static_cast<std::size_t>(length));
  // Linux appends this to the link of an unlinked file; it is removed so a plan can still name
  // that file.
  constexpr std::string_view kDeleted = " (deleted)";
  if (name.ends_with(kDeleted)) name.remove_suffix(kDeleted.size());
  return std::string(LastName(name));
}

// Every flag in match.flags must be present and none in flagsAbsent. For example, with O_CREAT
// required and O_TMPFILE absent, an openat with O_CREAT|O_WRONLY matches. Only openat passes
// flags, so a plan requiring flags matches no other kind.
bool Matches(const CallMatch& match, const CallFacts& facts, const std::string& name) {
  return match.call == facts.call && (match.name.empty() || match.name == name) &&
         (facts.flags & match.flags) == match.flags && (facts.flags & match.flagsAbsent) == 0;
}

// Counts the call and answers true (with errno set) when it is to fail.
bool Fails(const CallFacts& facts) {
  State& state = *g_state;
  // Counted before the plans are consulted, so Count includes calls that then fail.
  ++state.calls[static_cast<int>(facts.call)];
  // The name costs a look at /proc: only when a plan asks for one.
  std::string name;
  for (const Plan& plan : state.plans) {
    if (plan.match.call == facts.call && !plan.match.name.empty()) {
      name = NameOf(facts);
      break;
    }
  }
  const auto matches = [&](const CallMatch& match) { return Matches(match, facts, name); };
  int error = 0;
  // The plans and this predicate decide, and the planned errno comes back in error.
  const bool fails = PlannedFailure(state.plans, matches, &error);
  if (fails) errno = error;
  return fails;
}

bool FailsOn(Call call, int fd) { return Fails({.call = call, .fd = fd}); }
bool FailsAt(Call call, const char* path, int flags = 0) {
  return Fails({.call = call, .path = path, .flags = flags});
}

int Openat(int folder, const char* path, int flags, mode_t mode) {
  return FailsAt(Call::kOpen, path, flags) ? -1
                                           : RealPosixCalls().openat(folder, path, flags, mode);
}
ssize_t Read(int fd, void* buffer, std::size_t size) {
  if (FailsOn(Call::kRead, fd)) return -1;
  // A clamped size makes the read deliver fewer bytes than asked, as a short read would.
  if (g_state->readLimit != 0 && size > g_state->readLimit) size = g_state->readLimit;
  return RealPosixCalls().read(fd, buffer, size);
}
ssize_t Pread(int fd, void* buffer, std::size_t size, off_t offset) {
  if (FailsOn(Call::kRead, fd)) return -1;
  if (g_state->readLimit != 0 && size > g_state->readLimit) size = g_state->readLimit;
  return RealPosixCalls().pread(fd, buffer, size, offset);
}
ssize_t Write(int fd, const void* data, std::size_t size) {
  if (FailsOn(Call::kWrite, fd)) return -1;
  if (g_state->writeLimit != 0 && size > g_state->writeLimit) size = g_state->writeLimit;
  return RealPosixCalls().write(fd, data, size);
}
ssize_t Pwrite(int fd, const void* data, std::size_t size, off_t offset) {
  if (FailsOn(Call::kWrite, fd)) return -1;
  if (g_state->writeLimit != 0 && size > g_state->writeLimit) size = g_state->writeLimit;
  return RealPosixCalls().pwrite(fd, data, size, offset);
}
int Fsync(int fd) { return FailsOn(Call::kFsync, fd) ? -1 : RealPosixCalls().fsync(fd); }
int Syncfs(int fd) { return FailsOn(Call::kSyncfs, fd) ? -1 : RealPosixCalls().syncfs(fd); }
int SyncFileRange(int fd, off64_t offset, off64_t size, unsigned flags) {
  return FailsOn(Call::kStartSync, fd) ? -1
                                       : RealPosixCalls().sync_file_range(fd, offset, size, flags);
}
// A failed close still releases the descriptor, as on Linux.
int Close(int fd) {
  // The real close runs even when the call is planned to fail, so the descriptor is released.
  // errno is saved first because the real close could overwrite the planned error.
  const bool fails = FailsOn(Call::kClose, fd);
  const int saved = errno;
  const int result = RealPosixCalls().close(fd);
  if (!fails) return result;
  errno = saved;
  return -1;
}
int Renameat(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  // Matched by the source's last name only.
  return FailsAt(Call::kRename, from)
             ? -1
             : RealPosixCalls().renameat(fromFolder, from, toFolder, to, flags);
}
int Linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  // Matched by the target's last name, the name the link creates.
  return FailsAt(Call::kLink, to) ? -1
                                  : RealPosixCalls().linkat(fromFolder, from, toFolder, to, flags);
}
int Unlinkat(int folder, const char* path, int flags) {
  return FailsAt(Call::kUnlink, path) ? -1 : RealPosixCalls().unlinkat(folder, path, flags);
}
int Lock(int fd, short type) {
  return FailsOn(Call::kLock, fd) ? -1 : RealPosixCalls().lock(fd, type);
}
int Dupfd(int fd, int lowest) {
  return FailsOn(Call::kDup, fd) ? -1 : RealPosixCalls().dupfd(fd, lowest);
}
int Ftruncate(int fd, off_t length) {
  return FailsOn(Call::kFtruncate, fd) ? -1 : RealPosixCalls().ftruncate(fd, length);
}
int Fstat(int fd, struct stat* info) {
  return FailsOn(Call::kFstat, fd) ? -1 : RealPosixCalls().fstat(fd, info);
}
int Fstatat(int folder, const char* path, struct stat* info, int flags) {
  return FailsAt(Call::kFstat, path) ? -1 : RealPosixCalls().fstatat(folder, path, info, flags);
}
int Fchmod(int fd, mode_t mode) {
  return FailsOn(Call::kFchmod, fd) ? -1 : RealPosixCalls().fchmod(fd, mode);
}
int Fchown(int fd, uid_t owner, gid_t group) {
  return FailsOn(Call::kFchown, fd) ? -1 : RealPosixCalls().fchown(fd, owner, group);
}
ssize_t Readlinkat(int folder, const char* path, char* buffer, std::size_t size) {
  return FailsAt(Call::kReadlink, path) ? -1
                                        : RealPosixCalls().readlinkat(folder, path, buffer, size);
}
int Access(const char* path, int mode) {
  return FailsAt(Call::kAccess, path) ? -1 : RealPosixCalls().access(path, mode);
}
ssize_t Getrandom(void* buffer, std::size_t size, unsigned flags) {
  // Has neither path nor descriptor, so only plans without a name can match it.
  return Fails({.call = Call::kRandom}) ? -1 : RealPosixCalls().getrandom(buffer, size, flags);
}

// The table the injector's scope puts in force; every entry is one of the wrappers above.
constexpr PosixCalls kInjectingCalls = {
    .openat = Openat,
    .read = Read,
    .pread = Pread,
    .write = Write,
    .pwrite = Pwrite,
    .fsync = Fsync,
    .syncfs = Syncfs,
    .sync_file_range = SyncFileRange,
    .close = Close,
    .renameat = Renameat,
    .linkat = Linkat,
    .unlinkat = Unlinkat,
    .lock = Lock,
    .dupfd = Dupfd,
    .ftruncate = Ftruncate,
    .fstat = Fstat,
    .fstatat = Fstatat,
    .fchmod = Fchmod,
    .fchown = Fchown,
    .readlinkat = Readlinkat,
    .access = Access,
    .getrandom = Getrandom,
};

}  // namespace

const char* CallName(Call call) {
  // Indexed by the enumerator's value, so this order must follow the enum's.
  static constexpr const char* kNames[kKinds] = {
      "open",  "read",      "write", "fsync",  "syncfs", "sync_file_range", "close", "rename",
      "link",  "unlink",    "lock",  "dup",    "ftruncate", "fstat", "fchmod",
      "fchown", "readlink", "access", "getrandom"};
  return kNames[static_cast<int>(call)];
}

FaultInjector::FaultInjector() : scope_(kInjectingCalls) { g_state = new State(); }

FaultInjector::~FaultInjector() {
  delete g_state;
  g_state = nullptr;
}

void FaultInjector::FailNth(const CallMatch& match, int n, int error) {
  // n counts matching calls from now; FailAlways adds the same plan with n of 0.
  g_state->plans.push_back({match, n, error, 0});
}

void FaultInjector::FailAlways(const CallMatch& match, int error) {
  g_state->plans.push_back({match, 0, error, 0});
}

void FaultInjector::LimitWrites(std::size_t bytes) { g_state->writeLimit = bytes; }

void FaultInjector::LimitReads(std::size_t bytes) { g_state->readLimit = bytes; }

int FaultInjector::Count(Call call) const { return g_state->calls[static_cast<int>(call)]; }

}  // namespace trelmox::testing
