#pragma once
// The exact decimal digits of numbers beyond a double's precision, as the
// speed's writer needs them for the largest floats and its reader for the
// points halfway between two floats.

#include <cstddef>
#include <cstdint>

namespace trelmox::text_detail {

// The most digits WriteExactDigits writes.
inline constexpr std::size_t kMaxExactDigits = 117;

// Writes the decimal digits of m * 2^twos * 5^fives at `out`, the first of
// them nonzero, and returns their end. m is not zero, and the value stays
// below 10^kMaxExactDigits.
char* WriteExactDigits(std::uint32_t m, std::uint32_t twos, std::uint32_t fives, char* out);

}  // namespace trelmox::text_detail
