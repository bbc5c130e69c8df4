#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "text/exact_digits.h"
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
    // A whole number, up to about 3.4e38: beyond what 64-bit integers hold.
    const auto bits = std::bit_cast<std::uint32_t>(magnitude);
    const std::uint32_t mantissa = (bits & 0x7fffffu) | 0x800000u;
    next = text_detail::WriteExactDigits(mantissa, (bits >> 23) - 150, 0, next);
    next = Append(next, ".00");
  }
  return static_cast<std::size_t>(next - out);
}

}  // namespace trelmox
