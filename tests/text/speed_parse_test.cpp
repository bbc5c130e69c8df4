#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "text/speed_text.h"
#include "vector_table.h"

namespace trelmox {
namespace {

constexpr std::uint32_t kInfinityBits = 0x7f800000;
constexpr std::uint32_t kNegativeInfinityBits = 0xff800000;

struct Parsed {
  bool ok = false;
  std::uint32_t bits = 0;
  std::size_t consumed = 0;
};

Parsed Parse(const std::string& text) {
  Parsed parsed;
  float value = 0.0f;
  const char* stop = nullptr;
  parsed.ok = ParseSpeed(text.data(), text.data() + text.size(), &value, &stop);
  if (parsed.ok) {
    parsed.bits = std::bit_cast<std::uint32_t>(value);
    parsed.consumed = static_cast<std::size_t>(stop - text.data());
  }
  return parsed;
}

TEST(ParseSpeed, MatchesEveryReferenceVector) {
  const auto rows = testing::LoadVectors("speed-read.tsv");
  ASSERT_GT(rows.size(), 2000u);
  for (const auto& row : rows) {
    ASSERT_GE(row.fields.size(), 2u) << "line " << row.line;
    const auto expected = static_cast<std::uint32_t>(std::strtoul(row.fields[1].c_str(), nullptr, 16));
    const Parsed parsed = Parse(row.fields[0]);
    ASSERT_TRUE(parsed.ok) << "line " << row.line << ": " << row.fields[0];
    EXPECT_EQ(parsed.consumed, row.fields[0].size()) << "line " << row.line;
    EXPECT_EQ(parsed.bits, expected) << "line " << row.line << ": " << row.fields[0] << std::hex
                                     << " gave " << parsed.bits;
  }
}

TEST(ParseSpeed, TiesGoTowardZero) {
  const struct {
    std::string text;
    std::uint32_t bits;
  } cases[] = {
      {"16777217", 0x4b800000},      // 16777216
      {"16777219", 0x4b800001},      // 16777218
      {"-16777219", 0xcb800001},     // -16777218
      {"16777219.01", 0x4b800002},   // just above the tie: 16777220
      {"16777218.99", 0x4b800001},
      // Halfway between the largest float and 2^128: the largest float; a
      // unit more overflows.
      {"340282356779733661637539395458142568448", 0x7f7fffff},
      {"340282356779733661637539395458142568449", kInfinityBits},
      {"-340282356779733661637539395458142568448", 0xff7fffff},
      // 2^-150, halfway between zero and the smallest subnormal: zero.
      {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625e-46",
       0x00000000},
      {"-7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625e-46",
       0x80000000},
      {"7.006492321624085354618647916449580656401309709382578858785341419448955413429303007433190941810607910156251e-46",
       0x00000001},
      // 3 * 2^-150, between the first and second subnormal.
      {"2.101947696487225606385594374934874196920392912814773657635602425834686624028790902229957282543182373046875e-45",
       0x00000001},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.text);
    ASSERT_TRUE(parsed.ok) << c.text;
    EXPECT_EQ(parsed.consumed, c.text.size()) << c.text;
    EXPECT_EQ(parsed.bits, c.bits) << c.text << std::hex << " gave " << parsed.bits;
  }
}

TEST(ParseSpeed, Syntax) {
  const struct {
    std::string text;
    bool ok;
    std::uint32_t bits;    // when ok
    std::size_t consumed;  // when ok
  } cases[] = {
      {"5", true, 0x40a00000, 1},
      {"5.", true, 0x40a00000, 2},
      {".5", true, 0x3f000000, 2},
      {"-0.25", true, 0xbe800000, 5},
      {"+.5e-1", true, 0x3d4ccccd, 6},
      {"1.5e2", true, 0x43160000, 5},
      {"1.5E+2", true, 0x43160000, 6},
      {"2e", true, 0x40000000, 2},      // an exponent without digits counts as 0
      {"2e-", true, 0x40000000, 3},
      {"2ex", true, 0x40000000, 2},
      {"000123", true, 0x42f60000, 6},
      {" \t\n\v\f\r7", true, 0x40e00000, 7},  // the six white-space characters
      {"1,5", true, 0x3f800000, 1},
      {"3 ", true, 0x40400000, 1},
      {"0x10", true, 0x00000000, 1},   // no hexadecimal: 0, then x stops the number
      {"-0", true, 0x80000000, 2},
      {"0e999999999999999999999999", true, 0x00000000, 26},
      {"1e39", true, kInfinityBits, 4},
      {"-1e39", true, kNegativeInfinityBits, 5},
      {"1e999999999999999999999999", true, kInfinityBits, 26},  // the exponent saturates
      {"1e-50", true, 0x00000000, 5},
      {"-1e-50", true, 0x80000000, 6},
      {"1e-99999999999999999999999", true, 0x00000000, 26},
      {"", false, 0, 0},
      {".", false, 0, 0},
      {"+", false, 0, 0},
      {"-", false, 0, 0},
      {"-.", false, 0, 0},
      {"e5", false, 0, 0},
      {".e5", false, 0, 0},
      {" ", false, 0, 0},
      {"inf", false, 0, 0},
      {"nan", false, 0, 0},
      {"infinity", false, 0, 0},
      {"- 5", false, 0, 0},
      {"\xa0" "5", false, 0, 0},  // only the classic white space is skipped
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.text);
    EXPECT_EQ(parsed.ok, c.ok) << "'" << c.text << "'";
    if (!c.ok || !parsed.ok) continue;
    EXPECT_EQ(parsed.bits, c.bits) << "'" << c.text << "'" << std::hex << " gave " << parsed.bits;
    EXPECT_EQ(parsed.consumed, c.consumed) << "'" << c.text << "'";
  }
}

TEST(ParseSpeed, LongDigitStringsAndExponentsStayExact) {
  const std::string zeros(900, '0');
  const struct {
    std::string text;
    std::uint32_t bits;
  } cases[] = {
      {"1" + zeros + "e-900", 0x3f800000},
      {"0." + zeros + "1e901", 0x3f800000},
      {"-0." + zeros + "15e901", 0xbfc00000},
      // Far past the digits that are kept, a last nonzero digit still moves a
      // tie up, and zeros leave it a tie.
      {"16777217." + zeros + "1", 0x4b800001},
      {"16777217." + zeros, 0x4b800000},
      {"1" + zeros + "1e-902", 0x3dcccccd},  // 0.1 and a little
      {"0." + zeros, 0x00000000},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.text);
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.consumed, c.text.size());
    EXPECT_EQ(parsed.bits, c.bits) << c.text.substr(0, 40) << "..." << std::hex << " gave " << parsed.bits;
  }
}

// The significant digits of a decimal text (no leading or trailing zeros)
// and the power of ten of the digit before them, for comparing two texts'
// exact values.
std::pair<std::string, long> Normalize(const std::string& text) {
  std::string digits;
  long position = 0;
  bool afterPoint = false;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      afterPoint = true;
    } else if (digits.empty() && text[i] == '0') {
      if (afterPoint) --position;
    } else {
      digits += text[i];
      if (!afterPoint) ++position;
    }
  }
  if (i < text.size()) position += std::strtol(text.c_str() + i + 1, nullptr, 10);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return {digits, position};
}

// The exact decimal value of a double (the C library prints it in full).
std::string ExactDecimal(double value) {
  char text[1200];
  std::snprintf(text, sizeof text, "%.1100e", value);
  return text;
}

// True when `text` lies exactly halfway between the floats a and b.
bool IsExactTie(const std::string& text, float a, float b) {
  const double halfway = (static_cast<double>(a) + static_cast<double>(b)) / 2;  // exact
  return Normalize(text) == Normalize(ExactDecimal(halfway));
}

float NextToward(float from, float to) { return std::nextafter(from, to); }

TEST(ParseSpeed, AgreesWithTheCLibraryExceptOnTies) {
  std::mt19937_64 random(20240611);
  int ties = 0;
  for (int n = 0; n < 4000; ++n) {
    std::string text;
    if (random() % 2 == 0) text += '-';
    const int digitCount = 1 + static_cast<int>(random() % 24);
    const int pointAt = static_cast<int>(random() % static_cast<unsigned>(digitCount + 1));
    for (int i = 0; i < digitCount; ++i) {
      if (i == pointAt) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    const int exponent = static_cast<int>(random() % 95) - 55;
    text += 'e' + std::to_string(exponent);

    const float reference = std::strtof(text.c_str(), nullptr);
    const Parsed parsed = Parse(text);
    ASSERT_TRUE(parsed.ok) << text;
    ASSERT_EQ(parsed.consumed, text.size()) << text;
    const float ours = std::bit_cast<float>(parsed.bits);
    if (std::bit_cast<std::uint32_t>(reference) == parsed.bits) continue;
    // Only a tie may differ, and then ours is the neighbour nearer zero.
    EXPECT_EQ(ours, NextToward(reference, 0.0f)) << text;
    EXPECT_TRUE(IsExactTie(text, ours, reference)) << text;
    ++ties;
  }
  // Random texts almost never hit a tie.
  EXPECT_LT(ties, 5);
}

TEST(ParseSpeed, ExactHalfwayPointsGoTowardZero) {
  std::mt19937_64 random(987654321);
  for (int n = 0; n < 3000; ++n) {
    // A random float below the largest and its neighbour above, across every
    // binade, subnormals included.
    const auto bits = static_cast<std::uint32_t>(random() % 0x7f7fffffu);
    const float low = std::bit_cast<float>(bits);
    const float high = std::bit_cast<float>(bits + 1);
    std::string text = ExactDecimal((static_cast<double>(low) + static_cast<double>(high)) / 2);
    const bool negative = random() % 2 == 0;
    if (negative) text.insert(0, 1, '-');
    const std::uint32_t sign = negative ? 0x80000000u : 0u;

    const Parsed parsed = Parse(text);
    ASSERT_TRUE(parsed.ok) << text;
    EXPECT_EQ(parsed.bits, bits | sign) << text;

    // A last digit 1 past the halfway point's exact digits tips it away from zero.
    std::string above = text;
    above.insert(above.find('e'), 1, '1');
    const Parsed parsedAbove = Parse(above);
    ASSERT_TRUE(parsedAbove.ok) << above;
    EXPECT_EQ(parsedAbove.bits, (bits + 1) | sign) << above;
  }
}

}  // namespace
}  // namespace trelmox
