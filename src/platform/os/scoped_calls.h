#pragma once
// The switch between a system's real call table (posix_calls.h,
// win_calls.h) and one a test puts in force.

#include <atomic>

namespace trelmox::platform {

// Puts `calls` in force for its lifetime and the previous table back after.
// `calls` must outlive the guard. Guards nest; destroy them in reverse order.
template <typename Calls>
class ScopedCalls {
 public:
  explicit ScopedCalls(const Calls& calls)
      : previous_(Replaced().exchange(&calls, std::memory_order_acq_rel)) {}
  ~ScopedCalls() { Replaced().store(previous_, std::memory_order_release); }
  ScopedCalls(const ScopedCalls&) = delete;
  ScopedCalls& operator=(const ScopedCalls&) = delete;

  // The table in force: `real` unless a guard has replaced it.
  static const Calls& Current(const Calls& real) {
    const Calls* const replaced = Replaced().load(std::memory_order_acquire);
    return replaced != nullptr ? *replaced : real;
  }

 private:
  // Null while the real table is in force.
  static std::atomic<const Calls*>& Replaced() {
    constinit static std::atomic<const Calls*> replaced{nullptr};
    return replaced;
  }

  const Calls* previous_;
};

}  // namespace trelmox::platform
