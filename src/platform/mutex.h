#pragma once
// A lock for data that several threads may use at once, for std::lock_guard.
// The Windows build's C++ runtime (the compiler's win32 thread model) has no
// std::mutex, so there it is the system's slim reader/writer lock, taken
// exclusively (mutex_win.cpp); elsewhere it is std::mutex (mutex_posix.cpp).
// The lock itself lives in room kept here, so that no system header reaches
// the code that includes this one.

#include <cstddef>

namespace trelmox::platform {

class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock();
  void unlock();

  // Enough for any system's lock (std::mutex is 40 bytes with glibc, 64 on
  // macOS; SRWLOCK is one pointer); each source checks its own fits.
  static constexpr std::size_t kRoom = 64;

 private:
  alignas(std::max_align_t) unsigned char room_[kRoom];
};

}  // namespace trelmox::platform
