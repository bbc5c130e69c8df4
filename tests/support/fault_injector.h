#pragma once
// Puts a system-call table in force that counts every call and fails chosen
// ones: the n-th call of a kind fails with a given errno, is interrupted
// (EINTR) before doing anything, or a read or write moves fewer bytes than
// asked.
// One injector at a time; it restores the previous table when destroyed.

#include <cstddef>

#include "platform/posix_calls.h"

namespace trelmox::testing {

enum class Call {
  kOpen,         // openat of a named file or folder
  kOpenUnnamed,  // openat with O_TMPFILE: a file without a name
  kRead,  // read and pread
  kWrite,
  kFsync,
  kSyncfs,
  kClose,
  kRename,
  kLink,
  kUnlink,
  kLock,
  kFtruncate,
  kFstat,  // fstat and fstatat
  kFchmod,
  kFchown,
  kReadlink,
  kCount
};

const char* CallName(Call call);

class FaultInjector {
 public:
  FaultInjector();
  ~FaultInjector();
  FaultInjector(const FaultInjector&) = delete;
  FaultInjector& operator=(const FaultInjector&) = delete;

  // The n-th call of `call` from now (1 = the next) fails with `error`
  // without reaching the system. One planned fault per kind; a later plan
  // replaces it.
  void FailNth(Call call, int n, int error);
  // Every call of `call` from now fails with `error`.
  void FailAlways(Call call, int error);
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
