#pragma once
// Spreading a few changing bits over a whole word, for temporary names and
// file identities on every system.

#include <cstdint>

namespace trelmox::platform::os {

// splitmix64's finaliser: a bijection of 64-bit words in which every input
// bit reaches every output bit, and zero stays zero.
constexpr std::uint64_t MixBits(std::uint64_t bits) {
  bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9u;
  bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBu;
  return bits ^ (bits >> 31);
}

}  // namespace trelmox::platform::os
