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
