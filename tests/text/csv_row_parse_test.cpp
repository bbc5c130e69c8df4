#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/csv_reader.h"

namespace trelmox {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct AcceptCase {
  std::string line;
  CsvRow row;
};

void ExpectRow(const CsvRow& actual, const CsvRow& expected, const std::string& line) {
  EXPECT_EQ(actual.fileName, expected.fileName) << line;
  EXPECT_EQ(actual.loops, expected.loops) << line;
  EXPECT_EQ(actual.sizeMode, expected.sizeMode) << line;
  EXPECT_EQ(actual.bounce, expected.bounce) << line;
  EXPECT_EQ(actual.volume, expected.volume) << line;
  EXPECT_EQ(actual.style, expected.style) << line;
  EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.speed), std::bit_cast<std::uint32_t>(expected.speed))
      << line << " speed " << actual.speed;
}

void ExpectAccepted(const std::vector<AcceptCase>& cases) {
  for (const auto& c : cases) {
    CsvRow row;
    ASSERT_TRUE(ParseCsvRow(c.line, &row)) << c.line;
    ExpectRow(row, c.row, c.line);
  }
}

void ExpectRejected(const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    CsvRow row;
    EXPECT_FALSE(ParseCsvRow(line, &row)) << "'" << line << "'";
  }
}

using enum SizeMode;
using enum ScreenStyle;

TEST(ParseCsvRow, BothShapes) {
  ExpectAccepted({
      // The writer's own line.
      {R"("C:\v\a.avi",3,1/2 Screen,yes,80,Desktop,1.00)", {R"(C:\v\a.avi)", 3, HalfScreen, true, 80, Desktop, 1.0f}},
      {R"(C:\v\a.avi,3,1/2 Screen,yes,80,Desktop,1.00)", {R"(C:\v\a.avi)", 3, HalfScreen, true, 80, Desktop, 1.0f}},
      // A comma is part of the name only between quotes.
      {R"("a,b.avi",1,Original,no,0,Monitor,0.5)", {"a,b.avi", 1, Original, false, 0, Monitor, 0.5f}},
      // Plain names may hold quotes after their first character.
      {R"(a"b".avi,1,Original,no,0,Monitor,0.5)", {R"(a"b".avi)", 1, Original, false, 0, Monitor, 0.5f}},
      // A blank before the quote makes the line plain, quotes and all.
      {R"( "a.avi",1,Original,no,0,Monitor,0.5)", {R"( "a.avi")", 1, Original, false, 0, Monitor, 0.5f}},
      // Text fields are taken as they stand, blanks included.
      {"\" a b \",1,Original,no,0,Monitor,2", {" a b ", 1, Original, false, 0, Monitor, 2.0f}},
      {"\t a,1,Original,no,0,Monitor,2", {"\t a", 1, Original, false, 0, Monitor, 2.0f}},
      // The size word in the quoted shape may hold quotes.
      {R"("a",1,"Original",no,0,Monitor,2)", {"a", 1, Maximized, false, 0, Monitor, 2.0f}},
  });
  ExpectRejected({
      R"( "a,b.avi",1,Original,no,0,Monitor,0.5)",  // plain: the name ends at the comma
      R"("a.avi,1,Original,no,0,Monitor,0.5)",      // no closing quote
      R"("a.avi" ,1,Original,no,0,Monitor,0.5)",    // a blank after the closing quote
      R"("a.avi"1,Original,no,0,Monitor,0.5)",      // no comma after the closing quote
      R"("",1,Original,no,0,Monitor,0.5)",          // empty quoted name
      R"(,1,Original,no,0,Monitor,0.5)",            // empty plain name
      R"(")",
      "",
  });
}

TEST(ParseCsvRow, WordsMapCaseInsensitivelyWithDefaults) {
  auto line = [](const std::string& size, const std::string& bounce, const std::string& style) {
    return "\"f\",1," + size + "," + bounce + ",0," + style + ",1";
  };
  auto row = [](SizeMode size, bool bounce, ScreenStyle style) {
    return CsvRow{"f", 1, size, bounce, 0, style, 1.0f};
  };
  ExpectAccepted({
      {line("Maximized", "yes", "Monitor"), row(Maximized, true, Monitor)},
      {line("maximized", "YES", "desktop"), row(Maximized, true, Desktop)},
      {line("FULL SCREEN", "Yes", "DESKTOP"), row(FullScreen, true, Desktop)},
      {line("3/4 screen", "no", "monitor"), row(ThreeQuarterScreen, false, Monitor)},
      {line("1/2 Screen", "y", "Desktop"), row(HalfScreen, false, Desktop)},
      {line("1/4 SCREEN", "true", "MONITOR"), row(QuarterScreen, false, Monitor)},
      {line("original", " yes", "Desk"), row(Original, false, Monitor)},
      {line("double original", "yes ", " Desktop"), row(DoubleOriginal, false, Monitor)},
      {line("Full  Screen", "1", "unknown"), row(Maximized, false, Monitor)},
      {line(" Original", "yes", "Desktop "), row(Maximized, true, Monitor)},
      {line("unknown", "yes", "Desktop"), row(Maximized, true, Desktop)},
  });
}

TEST(ParseCsvRow, TextFieldLimits) {
  const std::string n259(259, 'n');
  const std::string w19(19, 'w');
  ExpectAccepted({
      {"\"" + n259 + "\",1,Original,no,0,Monitor,1", {n259, 1, Original, false, 0, Monitor, 1.0f}},
      {n259 + ",1,Original,no,0,Monitor,1", {n259, 1, Original, false, 0, Monitor, 1.0f}},
      {"a,1," + w19 + ",no,0," + w19 + ",1", {"a", 1, Maximized, false, 0, Monitor, 1.0f}},
      {"a,1,Original,yes ,0,Monitor,1", {"a", 1, Original, false, 0, Monitor, 1.0f}},
  });
  ExpectRejected({
      "\"" + n259 + "n\",1,Original,no,0,Monitor,1",
      n259 + "n,1,Original,no,0,Monitor,1",
      "a,1," + w19 + "w,no,0,Monitor,1",
      "a,1,Original,no,0," + w19 + "w,1",
      "a,1,Original,yes  ,0,Monitor,1",  // five characters
      "a,1,,no,0,Monitor,1",
      "a,1,Original,,0,Monitor,1",
      "a,1,Original,no,0,,1",
  });
}

TEST(ParseCsvRow, Integers) {
  auto line = [](const std::string& loops, const std::string& volume) {
    return "a," + loops + ",Original,no," + volume + ",Monitor,1";
  };
  auto row = [](std::int32_t loops, std::int32_t volume) {
    return CsvRow{"a", loops, Original, false, volume, Monitor, 1.0f};
  };
  ExpectAccepted({
      {line("+7", "-7"), row(7, -7)},
      {line("0", "-1"), row(0, -1)},  // not clamped on reading
      {line("4294967297", "4294967296"), row(1, 0)},  // 32-bit arithmetic wraps
      {line("-4294967295", "2147483648"), row(1, std::numeric_limits<std::int32_t>::min())},
      {line("99999999999999999999", "007"), row(1661992959, 7)},
      {line(" 3", "\t\v\f\r\n 80"), row(3, 80)},  // leading white space is skipped
  });
  ExpectRejected({
      line("3 ", "80"),  // a blank before the comma
      line("3", "80 "),
      line("abc", "80"),
      line("3", "x"),
      line("", "80"),
      line("+", "80"),
      line("-", "80"),
      line(" ", "80"),
      line("3x", "80"),
      line("+-3", "80"),
      line("1.5", "80"),
  });
}

TEST(ParseCsvRow, Speed) {
  const struct {
    std::string speed;
    float value;
  } accepted[] = {
      {"1", 1.0f},         {".5", 0.5f},       {"5.", 5.0f},      {"1.5e2", 150.0f},
      {"1.5e0", 1.5f},     {"2e", 2.0f},       {"1e39", kInfinity}, {"-1e39", -kInfinity},
      {"1,5", 1.0f},       {"1.00,", 1.0f},    {" 2.5", 2.5f},    {"1.00 and more", 1.0f},
      {"-0.25", -0.25f},   {"-0", -0.0f},      {"1e-50", 0.0f},   {"0x10", 0.0f},
      {"16777217", 16777216.0f},
  };
  for (const auto& c : accepted) {
    ExpectAccepted({{"a,1,Original,no,0,Monitor," + c.speed, {"a", 1, Original, false, 0, Monitor, c.value}}});
  }
  for (const std::string speed : {"", ".", "+", "-", "e5", "inf", "nan", "abc", " ", ",1"}) {
    ExpectRejected({"a,1,Original,no,0,Monitor," + speed});
  }
}

TEST(ParseCsvRow, MissingFields) {
  ExpectRejected({
      "a",
      "a,1",
      "a,1,Original",
      "a,1,Original,no",
      "a,1,Original,no,0",
      "a,1,Original,no,0,Monitor",
      "a,1,Original,no,0,Monitor,",
      R"("a",1,Original,no,0,Monitor)",
  });
}

}  // namespace
}  // namespace trelmox
