#include "text/exact_digits.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstdint>

namespace trelmox::text_detail {

char* WriteExactDigits(std::uint32_t m, std::uint32_t twos, std::uint32_t fives, char* out) {
  // Base 10^9 limbs, least significant first.
  constexpr std::uint64_t kLimbBase = 1000000000u;
  std::array<std::uint32_t, kMaxExactDigits / 9> limbs = {};
  limbs[0] = static_cast<std::uint32_t>(m % kLimbBase);
  limbs[1] = static_cast<std::uint32_t>(m / kLimbBase);
  std::size_t used = 2;
  // A limb times a factor of at most 2^29, plus the carry, stays below 2^64,
  // and the carry below one limb.
  const auto multiply = [&](std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < used; ++i) {
      const std::uint64_t product = std::uint64_t{limbs[i]} * factor + carry;
      limbs[i] = static_cast<std::uint32_t>(product % kLimbBase);
      carry = product / kLimbBase;
    }
    // Cannot overflow within the stated bound; never writes past the array.
    assert(carry == 0 || used < limbs.size());
    if (carry != 0 && used < limbs.size()) limbs[used++] = static_cast<std::uint32_t>(carry);
  };
  for (; twos >= 29; twos -= 29) multiply(1u << 29);
  multiply(1u << twos);
  constexpr std::uint32_t kFiveTo12 = 244140625;
  for (; fives >= 12; fives -= 12) multiply(kFiveTo12);
  std::uint32_t rest = 1;
  for (; fives > 0; --fives) rest *= 5;
  multiply(rest);
  while (used > 1 && limbs[used - 1] == 0) --used;

  out = std::to_chars(out, out + 9, limbs[used - 1]).ptr;
  for (std::size_t i = used - 1; i-- > 0;) {
    std::uint32_t limb = limbs[i];
    for (int digit = 8; digit >= 0; --digit) {
      out[digit] = static_cast<char>('0' + limb % 10);
      limb /= 10;
    }
    out += 9;
  }
  return out;
}

}  // namespace trelmox::text_detail
