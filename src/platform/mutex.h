#pragma once
// A lock for data that several threads may use at once, for std::lock_guard.
// The Windows build's C++ runtime (the compiler's win32 thread model) has no
// std::mutex, so there it is the system's slim reader/writer lock, taken
// exclusively.

#ifdef _WIN32
#include <windows.h>
#else
#include <mutex>
#endif

namespace trelmox::platform {

#ifdef _WIN32
class Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() { AcquireSRWLockExclusive(&lock_); }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};
#else
using Mutex = std::mutex;
#endif

}  // namespace trelmox::platform
