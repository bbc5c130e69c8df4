#pragma once
// Spreading a few changing bits over a whole word, for temporary names and
// file identities on every system.

#include <atomic>
#include <cstdint>

namespace trelmox::platform::os {

// splitmix64's finaliser: a bijection of 64-bit words in which every input
// bit reaches every output bit, and zero stays zero.
constexpr std::uint64_t MixBits(std::uint64_t bits) {
  bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9u;
  bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBu;
  return bits ^ (bits >> 31);
}

// Bits for a temporary name where the system gives no random ones: the
// clock's `ticks`, the `process` and a count of calls, mixed. They differ
// between processes and calls, which serves as well, since a clash is
// noticed and another name tried.
inline std::uint64_t ClockBits(std::uint64_t ticks, std::uint64_t process) {
  static std::atomic<std::uint32_t> calls{0};
  const std::uint64_t call = calls.fetch_add(1, std::memory_order_relaxed) + 1;
  return MixBits(ticks ^ (process << 40) ^ (call * 0x9E3779B97F4A7C15u));
}

}  // namespace trelmox::platform::os
