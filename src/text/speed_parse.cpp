// Decimal text to the nearest float, a tie going to the float nearer zero.
//
// The text is reduced to its significant digits d1 d2 ... dn (d1 nonzero) and
// a position p: value = 0.d1d2...dn * 10^p. Most texts are settled by one
// correctly rounded double operation; the rest, and every double that lands
// exactly halfway between two floats, by comparing the text exactly with the
// halfway points around a candidate float, digit by digit.

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>

#include "text/exact_digits.h"
#include "text/number_text.h"
#include "text/speed_text.h"

namespace trelmox {

namespace {

using text_detail::IsDigit;

// Significant digits kept. Every halfway point between floats is a multiple
// of 10^-150 and every float is below 10^39, so keeping 200 digits, and a
// final 1 in place of any nonzero digits dropped, never changes on which side
// of a halfway point the text lies.
constexpr std::size_t kKeptDigits = 200;

// Texts of 10^39 and more are beyond every float; below 10^-46 they are
// nearer zero than the smallest subnormal (about 1.4e-45).
constexpr std::int64_t kHighestPosition = 39;
constexpr std::int64_t kLowestPosition = -45;

// An exponent's digits stop counting here: anything this large is already
// far outside the float range, whatever the digits before it.
constexpr std::int64_t kExponentCap = 1'000'000'000'000;

constexpr std::uint32_t kLargestFiniteBits = 0x7f7fffff;
constexpr std::uint32_t kInfinityBits = 0x7f800000;
constexpr std::uint32_t kSignBit = 0x80000000;

// The shortcut below needs each double operation rounded once. Arithmetic in
// x87 registers rounds twice (to extended precision, then to double); there
// every text takes the exact route.
constexpr bool kDoubleOperationsRoundOnce = FLT_EVAL_METHOD == 0;

// Powers of ten that a double holds exactly.
constexpr std::array<double, 23> kExactPowersOf10 = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

struct Decimal {
  // Values 0-9, the first nonzero; only the first `count` are ever read, so
  // the array is left unset (clearing it would cost more than the parse).
  std::array<std::uint8_t, kKeptDigits + 1> digits;
  std::size_t count = 0;                                   // 0 for a zero
  std::int64_t position = 0;                               // value = 0.digits * 10^position
};

// The halfway point between the float with magnitude bits `bits` and the next
// one up, as m * 2^k. Past the largest float the next one is 2^128, so the
// point above it is where rounding turns to infinity.
struct Halfway {
  std::uint32_t m;
  std::int32_t k;
};

Halfway HalfwayAbove(std::uint32_t bits) {
  const std::uint32_t exponentField = bits >> 23;
  const std::uint32_t fraction = bits & 0x7fffff;
  const std::uint32_t significand = exponentField == 0 ? fraction : fraction | 0x800000;
  // Subnormals share the step of the lowest normal binade.
  const auto scale = static_cast<std::int32_t>(std::max<std::uint32_t>(exponentField, 1));
  return {2 * significand + 1, scale - 151};
}

// Negative, zero or positive as the decimal is below, at or above m * 2^k,
// compared digit by digit: m * 2^k is m * 5^-k moved -k places right when
// k is negative (113 digits at most, m being below 2^25 and k at least -150).
int CompareWithHalfway(const Decimal& decimal, Halfway halfway) {
  const bool whole = halfway.k >= 0;
  const auto power = static_cast<std::uint32_t>(whole ? halfway.k : -halfway.k);
  std::array<char, text_detail::kMaxExactDigits> digits;
  const char* const end =
      text_detail::WriteExactDigits(halfway.m, whole ? power : 0, whole ? 0 : power, digits.data());
  const auto count = static_cast<std::size_t>(end - digits.data());
  // The point is 0.digits * 10^position, as the decimal is.
  const std::int64_t position = static_cast<std::int64_t>(count) + (whole ? 0 : halfway.k);
  if (decimal.position != position) return decimal.position < position ? -1 : 1;
  for (std::size_t i = 0; i < std::max(decimal.count, count); ++i) {
    const int own = i < decimal.count ? decimal.digits[i] : 0;
    const int its = i < count ? digits[i] - '0' : 0;
    if (own != its) return own < its ? -1 : 1;
  }
  return 0;
}

// Moves `bits` (a magnitude, at most the largest finite float) to the float
// nearest the decimal, a tie going toward zero.
std::uint32_t RoundExactly(const Decimal& decimal, std::uint32_t bits) {
  for (;;) {
    if (CompareWithHalfway(decimal, HalfwayAbove(bits)) > 0) {
      if (bits == kLargestFiniteBits) return kInfinityBits;
      ++bits;
    } else if (bits > 0 && CompareWithHalfway(decimal, HalfwayAbove(bits - 1)) <= 0) {
      --bits;
    } else {
      return bits;
    }
  }
}

double PowerOf10(std::int64_t exponent) {
  double power = 1.0;
  for (; exponent >= 22; exponent -= 22) power *= kExactPowersOf10[22];
  return power * kExactPowersOf10[static_cast<std::size_t>(exponent)];
}

// The magnitude bits of the float nearest a nonzero decimal within the range
// [10^-46, 10^39).
std::uint32_t NearestFloatBits(const Decimal& decimal) {
  // The leading digits, at most 19, as an integer and the power of ten that
  // scales them.
  const std::size_t leading = std::min<std::size_t>(decimal.count, 19);
  std::uint64_t integer = 0;
  for (std::size_t i = 0; i < leading; ++i) integer = integer * 10 + decimal.digits[i];
  const std::int64_t scale = decimal.position - static_cast<std::int64_t>(leading);

  if (kDoubleOperationsRoundOnce && decimal.count <= 15 && scale >= -22 && scale <= 22) {
    // Both operands are exact doubles, so one operation gives the double
    // nearest the text. Rounding that double to float can only go wrong when
    // it lies exactly halfway between two floats; in the normal float range
    // this is when the 29 bits a float drops are 1 followed by zeros.
    const auto exact = static_cast<double>(integer);
    const double nearest = scale >= 0 ? exact * kExactPowersOf10[static_cast<std::size_t>(scale)]
                                      : exact / kExactPowersOf10[static_cast<std::size_t>(-scale)];
    const auto candidate = std::bit_cast<std::uint32_t>(static_cast<float>(nearest));
    constexpr std::uint64_t kDroppedMask = (std::uint64_t{1} << 29) - 1;
    constexpr std::uint64_t kHalfDropped = std::uint64_t{1} << 28;
    if ((std::bit_cast<std::uint64_t>(nearest) & kDroppedMask) != kHalfDropped) return candidate;
    return RoundExactly(decimal, candidate);
  }

  // A candidate within a float step or two, then the exact decision.
  const double approximate = scale >= 0 ? static_cast<double>(integer) * PowerOf10(scale)
                                        : static_cast<double>(integer) / PowerOf10(-scale);
  const double largest = std::numeric_limits<float>::max();
  const float candidate = static_cast<float>(std::min(approximate, largest));
  return RoundExactly(decimal, std::bit_cast<std::uint32_t>(candidate));
}

}  // namespace

bool ParseSpeed(const char* begin, const char* end, float* value, const char** stop) {
  const char* next = begin;
  const bool negative = text_detail::SkipSpaceAndSign(&next, end);

  Decimal decimal;
  bool anyDigit = false;
  bool droppedNonzero = false;
  auto takeDigit = [&](char c, bool beforePoint) {
    anyDigit = true;
    const auto digit = static_cast<std::uint8_t>(c - '0');
    if (decimal.count == 0 && digit == 0) {
      // A leading zero after the point moves the first significant digit down.
      if (!beforePoint) --decimal.position;
      return;
    }
    if (beforePoint) ++decimal.position;
    if (decimal.count < kKeptDigits) {
      decimal.digits[decimal.count++] = digit;
    } else if (digit != 0) {
      droppedNonzero = true;
    }
  };
  for (; next != end && IsDigit(*next); ++next) takeDigit(*next, true);
  if (next != end && *next == '.') {
    for (++next; next != end && IsDigit(*next); ++next) takeDigit(*next, false);
  }
  if (!anyDigit) return false;

  if (next != end && (*next == 'e' || *next == 'E')) {
    ++next;
    const bool negativeExponent = text_detail::TakeSign(&next, end);
    std::int64_t exponent = 0;  // no digits: exponent 0
    for (; next != end && IsDigit(*next); ++next) {
      if (exponent < kExponentCap) exponent = exponent * 10 + (*next - '0');
    }
    decimal.position += negativeExponent ? -exponent : exponent;
  }
  *stop = next;

  if (droppedNonzero) {
    decimal.digits[decimal.count++] = 1;
  } else {
    while (decimal.count > 0 && decimal.digits[decimal.count - 1] == 0) --decimal.count;
  }

  std::uint32_t bits = 0;
  if (decimal.count == 0 || decimal.position < kLowestPosition) {
    bits = 0;
  } else if (decimal.position > kHighestPosition) {
    bits = kInfinityBits;
  } else {
    bits = NearestFloatBits(decimal);
  }
  if (negative) bits |= kSignBit;
  *value = std::bit_cast<float>(bits);
  return true;
}

}  // namespace trelmox
