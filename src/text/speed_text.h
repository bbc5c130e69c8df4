#pragma once
// The Speed column's number text, in both directions, exact and independent
// of the C library's locale and rounding.

#include <cstddef>

namespace trelmox {

// Longest text FormatSpeed writes: sign, 39 integer digits, point, 2 decimals.
inline constexpr std::size_t kMaxSpeedText = 48;

// Writes `speed` in fixed notation with exactly two decimals, rounded half
// away from zero on the value's exact decimal digits, "-" for a negative sign
// (also for -0 and values that round to 0.00). Returns the length written to
// `out`, which holds at least kMaxSpeedText characters. An infinity is written
// as a fixed-notation number that reads back as the same infinity; NaN is
// written as "0.00". Half away from zero is how people round by hand and how
// every export has always written its speeds, so files stay byte for byte the
// same as earlier versions wrote them.
std::size_t FormatSpeed(float speed, char* out);

// Reads a speed from [begin, end): optional white space, an optional sign,
// digits with an optional "." (at least one digit in all), then, only after a
// digit, an optional exponent (e or E, optional sign, digits; none counts as
// 0). The value is the nearest float; a text exactly halfway between two
// floats gives the one nearer zero; beyond the float range an infinity of the
// text's sign. On success sets `*value` and `*stop` (the first character not
// read) and returns true; false when no number starts there. A tie goes
// toward zero because that is what reading such a text has always given, so
// an existing file reads into the same speeds it always did.
bool ParseSpeed(const char* begin, const char* end, float* value, const char** stop);

}  // namespace trelmox
