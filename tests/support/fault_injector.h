#pragma once
// Puts a system-call table in force that counts every call and fails chosen
// ones. A call is chosen by what it is: its kind, and where it matters the
// last name of the path it is given (or of the file its descriptor is open
// on) and the flags it is opened with, so that a call the code adds
// elsewhere never moves a planned fault. A chosen call fails with a given
// errno, or is interrupted (EINTR) before doing anything; reads and writes
// can be made to move fewer bytes than asked.
// One injector at a time; it restores the previous table when destroyed.

#include <cstddef>
#include <string>
#include <utility>

#include "platform/os/posix_calls.h"

namespace trelmox::testing {

enum class Call {
  kOpen,  // openat of a file or folder, named or not (O_TMPFILE)
  kRead,  // read and pread
  kWrite,  // write and pwrite
  kFsync,
  kSyncfs,
  kStartSync,  // sync_file_range
  kClose,
  kRename,
  kLink,
  kUnlink,
  kLock,
  kDup,
  kFtruncate,
  kFstat,  // fstat and fstatat
  kFchmod,
  kFchown,
  kReadlink,
  kAccess,
  kRandom,  // getrandom
  kCount
};

const char* CallName(Call call);

// The calls a plan applies to: every call of kind `call` that also matches
// what is given of the rest.
struct CallMatch {
  // A kind alone matches every call of it.
  CallMatch(Call kind) : call(kind) {}  // NOLINT(google-explicit-constructor)
  CallMatch(Call kind, std::string lastName, int with = 0, int without = 0)
      : call(kind), name(std::move(lastName)), flags(with), flagsAbsent(without) {}

  Call call;
  // The last name of the path the call names (openat, renameat's source,
  // linkat's target, unlinkat, fstatat, readlinkat, access), or of the file
  // the descriptor of any other call is open on. Empty: any.
  std::string name;
  // openat: flags the call has, all of them, and flags it has none of.
  int flags = 0;
  int flagsAbsent = 0;
};

class FaultInjector {
 public:
  FaultInjector();
  ~FaultInjector();
  FaultInjector(const FaultInjector&) = delete;
  FaultInjector& operator=(const FaultInjector&) = delete;

  // The n-th matching call from now (1 = the next) fails with `error`
  // without reaching the system. Plans add up; the first that applies to a
  // call decides.
  void FailNth(const CallMatch& match, int n, int error);
  // Every matching call from now fails with `error`.
  void FailAlways(const CallMatch& match, int error);
  // Every write moves at most `bytes` bytes.
  void LimitWrites(std::size_t bytes);
  // Every read delivers at most `bytes` bytes.
  void LimitReads(std::size_t bytes);

  // Calls of `call` made since the injector was installed (failed ones too).
  int Count(Call call) const;

 private:
  platform::ScopedPosixCalls scope_;
};

}  // namespace trelmox::testing
