#pragma once
// A lock for data that several threads may use at once, for std::lock_guard.
// The Windows build's C++ runtime (the compiler's win32 thread model) has no
// std::mutex, so there it is the system's slim reader/writer lock, taken
// exclusively (mutex_win.cpp), whose room is kept here so that no system
// header reaches the code that includes this one; elsewhere it is std::mutex.

#ifdef _WIN32
#include <cstddef>
#else
#include <mutex>
#endif

namespace trelmox::platform {

#ifdef _WIN32
class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock();
  void unlock();

  // Enough for SRWLOCK, one pointer; mutex_win.cpp checks that it fits.
  static constexpr std::size_t kRoom = sizeof(void*);

 private:
  alignas(std::max_align_t) unsigned char room_[kRoom];
};
#else
using Mutex = std::mutex;
#endif

}  // namespace trelmox::platform
