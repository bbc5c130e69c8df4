#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "text/speed_text.h"
#include "vector_table.h"

namespace trelmox {
namespace {

std::string Format(float speed) {
  char text[kMaxSpeedText];
  const std::size_t length = FormatSpeed(speed, text);
  EXPECT_LE(length, kMaxSpeedText);
  return std::string(text, length);
}

float FromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

TEST(FormatSpeed, MatchesEveryReferenceVector) {
  const auto rows = testing::LoadVectors("speed-write.tsv");
  ASSERT_GT(rows.size(), 500u);
  for (const auto& row : rows) {
    ASSERT_GE(row.fields.size(), 2u) << "line " << row.line;
    const auto bits = static_cast<std::uint32_t>(std::strtoul(row.fields[0].c_str(), nullptr, 16));
    EXPECT_EQ(Format(FromBits(bits)), row.fields[1]) << "line " << row.line << ", bits " << row.fields[0];
  }
}

TEST(FormatSpeed, EdgeCases) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  const std::string kTenTo39 = std::string("1").append(39, '0').append(".00");
  const struct {
    float speed;
    std::string text;
  } cases[] = {
      {1.0f, "1.00"},
      {0.0f, "0.00"},
      {-0.0f, "-0.00"},
      {2.5f, "2.50"},
      {0.125f, "0.13"},          // half away from zero, not to even
      {0.625f, "0.63"},
      {-0.125f, "-0.13"},
      {0.25f, "0.25"},
      {-2.0f, "-2.00"},
      {2.675f, "2.67"},          // the float lies just below 2.675
      {-0.001f, "-0.00"},        // the sign stays on a value that rounds to zero
      {FromBits(0x00000001), "0.00"},
      {FromBits(0x80000001), "-0.00"},
      {8388607.5f, "8388607.50"},  // last binade with a fraction
      {8388608.0f, "8388608.00"},  // first binade of whole numbers
      {18446744073709551616.0f, "18446744073709551616.00"},  // 2^64, past 64-bit integers
      {std::numeric_limits<float>::max(), "340282346638528859811704183484516925440.00"},
      {-std::numeric_limits<float>::max(), "-340282346638528859811704183484516925440.00"},
      {kInfinity, kTenTo39},
      {-kInfinity, std::string("-").append(kTenTo39)},
      {std::numeric_limits<float>::quiet_NaN(), "0.00"},
      {-std::numeric_limits<float>::quiet_NaN(), "0.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Format(c.speed), c.text) << "bits " << std::hex << std::bit_cast<std::uint32_t>(c.speed);
  }
}

// Below 2^23 the hundredths, rounded half away from zero, worked out with
// integers alone from the float's bits, then written as the writer writes them.
std::string HundredthsByIntegers(float speed) {
  const auto bits = std::bit_cast<std::uint32_t>(speed);
  const std::uint32_t exponentField = (bits >> 23) & 0xFFu;
  const std::uint64_t mantissa = (bits & 0x7FFFFFu) | (exponentField != 0 ? 0x800000u : 0u);
  // |speed| = mantissa * 2^-shift, and shift is at least 1 below 2^23.
  const int shift = 150 - static_cast<int>(exponentField == 0 ? 1 : exponentField);
  const std::uint64_t scaled = mantissa * 100;
  std::uint64_t whole = 0;
  if (shift < 64) {
    whole = scaled >> shift;
    const std::uint64_t rest = scaled - (whole << shift);
    if (rest >= std::uint64_t{1} << (shift - 1)) ++whole;
  }
  std::string text = (bits >> 31) != 0 ? "-" : "";
  text += std::to_string(whole / 100) + ".";
  text += static_cast<char>('0' + whole / 10 % 10);
  text += static_cast<char>('0' + whole % 10);
  return text;
}

// The floats closest to every half hundredth up to 500 (where the rounding
// decides), some units in the last place either side, and a spread of all
// floats below 2^23, denormals included.
TEST(FormatSpeed, RoundsHalfHundredthsAsExactArithmeticDoes) {
  for (std::uint32_t half = 1; half < 100000; half += 2) {
    const float near = static_cast<float>(half) / 200.0f;
    const std::uint32_t nearBits = std::bit_cast<std::uint32_t>(near);
    for (std::uint32_t bits = nearBits - 2; bits <= nearBits + 2; ++bits) {
      for (const std::uint32_t sign : {0u, 0x80000000u}) {
        const float speed = FromBits(bits | sign);
        ASSERT_EQ(Format(speed), HundredthsByIntegers(speed)) << "bits " << std::hex << (bits | sign);
      }
    }
  }
  for (std::uint32_t bits = 0; bits < std::bit_cast<std::uint32_t>(8388608.0f); bits += 4099) {
    ASSERT_EQ(Format(FromBits(bits)), HundredthsByIntegers(FromBits(bits))) << "bits " << std::hex << bits;
  }
}

TEST(FormatSpeed, InfinityReadsBackAsTheSameInfinity) {
  for (const float infinity : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
    char text[kMaxSpeedText];
    const std::size_t length = FormatSpeed(infinity, text);
    float value = 0.0f;
    const char* stop = nullptr;
    ASSERT_TRUE(ParseSpeed(text, text + length, &value, &stop));
    EXPECT_EQ(stop, text + length);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(infinity));
  }
}

}  // namespace
}  // namespace trelmox
