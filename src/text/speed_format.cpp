#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "text/speed_text.h"

namespace trelmox {

namespace {

// From 2^23 up every float is a whole number.
constexpr float kFirstWholeOnly = 8388608.0f;

char* Append(char* out, const char* text) {
  const std::size_t length = std::strlen(text);
  std::memcpy(out, text, length);
  return out + length;
}

// Writes the exact decimal digits of a whole-number float of at least 2^23
// (up to about 3.4e38, beyond what 64-bit integers hold).
char* AppendWholeFloat(float magnitude, char* out) {
  const auto bits = std::bit_cast<std::uint32_t>(magnitude);
  const std::uint32_t exponentField = bits >> 23;
  const std::uint32_t mantissa = (bits & 0x7fffffu) | 0x800000u;
  std::uint32_t shift = exponentField - 150;  // value = mantissa * 2^shift

  // Base 10^9 limbs, least significant first; 5 of them hold 10^45.
  constexpr std::uint64_t kLimbBase = 1000000000u;
  std::array<std::uint32_t, 5> limbs = {};
  limbs[0] = mantissa % kLimbBase;
  limbs[1] = mantissa / kLimbBase;
  std::size_t used = 2;
  while (shift > 0) {
    // 29 bits at a time: a limb times 2^29 plus the carry stays below 2^64.
    const std::uint32_t step = shift < 29 ? shift : 29;
    shift -= step;
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < used; ++i) {
      const std::uint64_t product = (std::uint64_t{limbs[i]} << step) + carry;
      limbs[i] = static_cast<std::uint32_t>(product % kLimbBase);
      carry = product / kLimbBase;
    }
    if (carry != 0) limbs[used++] = static_cast<std::uint32_t>(carry);
  }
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

}  // namespace

std::size_t FormatSpeed(float speed, char* out) {
  char* next = out;
  // NaN has no number to stand for; 0.00 keeps the row readable.
  if (std::isnan(speed)) return static_cast<std::size_t>(Append(next, "0.00") - out);
  if (std::signbit(speed)) *next++ = '-';
  if (std::isinf(speed)) {
    // 10^39 lies beyond the largest float, so it reads back as infinity.
    next = Append(next, "1000000000000000000000000000000000000000.00");
    return static_cast<std::size_t>(next - out);
  }

  const float magnitude = std::fabs(speed);
  if (magnitude < kFirstWholeOnly) {
    // A float has 24 significant bits and 100 needs 7, so the product is
    // exact in a double. Adding a half and cutting the fraction off rounds it
    // half away from zero: the sum is exact where the product is at least a
    // half (it spans at most 32 bits), and below that it stays below 1.
    const double hundredths = static_cast<double>(magnitude) * 100.0 + 0.5;
    const auto whole = static_cast<std::uint32_t>(hundredths);  // below 2^30
    next = std::to_chars(next, next + 10, whole / 100).ptr;
    *next++ = '.';
    *next++ = static_cast<char>('0' + whole / 10 % 10);
    *next++ = static_cast<char>('0' + whole % 10);
  } else {
    next = AppendWholeFloat(magnitude, next);
    next = Append(next, ".00");
  }
  return static_cast<std::size_t>(next - out);
}

}  // namespace trelmox
