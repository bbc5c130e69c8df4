#include <array>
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
    ASSERT_TRUE(ParseCsvText(c.line, &row)) << c.line;
    ExpectRow(row, c.row, c.line);
  }
}

void ExpectRejected(const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    CsvRow row;
    EXPECT_FALSE(ParseCsvText(line, &row)) << "'" << line << "'";
  }
}

using enum RowSize;
using enum RowStyle;

TEST(ParseCsvText, BothShapes) {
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
      // A quoted name that holds no pair of quotes reads as it always did.
      {R"("a",1,Original,no,0,Monitor,2)", {"a", 1, Original, false, 0, Monitor, 2.0f}},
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

// Fields are searched for their comma sixteen bytes at a time: plain names
// and integer fields (blanks before the digits) of every length up to past
// two such steps end at their comma.
TEST(ParseCsvText, FieldsEndAtTheirCommaWhateverTheirLength) {
  for (std::size_t length = 1; length <= 40; ++length) {
    const std::string name(length, 'n');
    const std::string blanks(length - 1, ' ');
    const std::string line = name + "," + blanks + "7,Original,yes," + blanks + "9,Desktop,2";
    CsvRow row;
    ASSERT_TRUE(ParseCsvText(line, &row)) << line;
    ExpectRow(row, {name, 7, Original, true, 9, Desktop, 2.0f}, line);
  }
}

// Words spelt as the writer spells them are found byte for byte, others
// without regard to case: every size word in three spellings gives its size.
TEST(ParseCsvText, EverySizeWordInEverySpelling) {
  for (std::int32_t size = 0; size < static_cast<std::int32_t>(Unknown); ++size) {
    const std::string word(SizeWord(static_cast<RowSize>(size)));
    std::string lower = word;
    std::string upper = word;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    for (const std::string& spelling : {word, lower, upper}) {
      const std::string line = "f,1," + spelling + ",no,0,Monitor,1";
      CsvRow row;
      ASSERT_TRUE(ParseCsvText(line, &row)) << line;
      EXPECT_EQ(row.sizeMode, static_cast<RowSize>(size)) << line;
    }
  }
}

TEST(ParseCsvText, WordsMapCaseInsensitivelyWithDefaults) {
  auto line = [](const std::string& size, const std::string& bounce, const std::string& style) {
    return "\"f\",1," + size + "," + bounce + ",0," + style + ",1";
  };
  auto row = [](RowSize size, bool bounce, RowStyle style) {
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

// A row's remarks name each word its column does not know with what was
// stored, and hold the text after a lone CR that ends the row.
TEST(ParseCsvText, RemarksNameUnknownWordsAndTheJoinedRow) {
  const struct {
    std::string rest;  // after "f,1,"
    std::array<std::string, 3> unknownWords;
    std::string tail;
  } cases[] = {
      {"Original,no,0,Monitor,1", {}, ""},
      {"Fullscreen,y,0,Desk,1",
       {R"(Size "Fullscreen" is not a size; stored as Maximized)", R"(Bounce "y" is not yes or no; stored as no)",
        R"(Style "Desk" is not a style; stored as Monitor)"},
       ""},
      {"ORIGINAL,no,0,Desk,1", {"", "", R"(Style "Desk" is not a style; stored as Monitor)"}, ""},
      {"Original,no,0,Monitor,1.00\r\"b\",2", {}, "\"b\",2"},
  };
  for (const auto& c : cases) {
    CsvRow row;
    RowRemarks remarks;
    remarks.unknownWords[1] = "stale";
    const std::string line = "f,1," + c.rest;  // the remarks' views point into it
    ASSERT_TRUE(ParseCsvText(line, &row, nullptr, &remarks)) << c.rest;
    EXPECT_EQ(remarks.unknownWords, c.unknownWords) << c.rest;
    EXPECT_EQ(remarks.tail, c.tail) << c.rest;
  }
}

TEST(ParseCsvText, TextFieldLimits) {
  // A name has no limit but the line's: 270 bytes is a 90-letter Japanese name.
  const std::string n970(970, 'n');
  const std::string w19(19, 'w');
  ExpectAccepted({
      {"\"" + n970 + "\",1,Original,no,0,Monitor,1", {n970, 1, Original, false, 0, Monitor, 1.0f}},
      {n970 + ",1,Original,no,0,Monitor,1", {n970, 1, Original, false, 0, Monitor, 1.0f}},
      {"a,1," + w19 + ",no,0," + w19 + ",1", {"a", 1, Maximized, false, 0, Monitor, 1.0f}},
      {"a,1,Original,yes ,0,Monitor,1", {"a", 1, Original, false, 0, Monitor, 1.0f}},
  });
  ExpectRejected({
      "a,1," + w19 + "w,no,0,Monitor,1",
      "a,1,Original,no,0," + w19 + "w,1",
      "a,1,Original,yes  ,0,Monitor,1",  // five characters
      "a,1,,no,0,Monitor,1",
      "a,1,Original,,0,Monitor,1",
      "a,1,Original,no,0,,1",
  });
}

TEST(ParseCsvText, Integers) {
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

TEST(ParseCsvText, Speed) {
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

TEST(ParseCsvText, MissingFields) {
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

// Every field may stand between double quotes, as CSV libraries and
// spreadsheets write them; its content is then read by the field's own rules.
TEST(ParseCsvText, QuotedFields) {
  ExpectAccepted({
      // Every field quoted (a writer that quotes all), and only the text ones.
      {R"("a.avi","3","Full Screen","yes","80","Desktop","1.25")", {"a.avi", 3, FullScreen, true, 80, Desktop, 1.25f}},
      {R"("a.avi",3,"1/4 Screen","YES",80,"desktop",1.25)", {"a.avi", 3, QuarterScreen, true, 80, Desktop, 1.25f}},
      // Pairs of quotes stand for one, in the name and in a word.
      {R"("say ""hi""",1,Original,no,0,Monitor,1)", {R"(say "hi")", 1, Original, false, 0, Monitor, 1.0f}},
      {R"("""",1,Original,no,0,Monitor,1)", {R"(")", 1, Original, false, 0, Monitor, 1.0f}},
      {R"("a""",1,Original,no,0,Monitor,1)", {R"(a")", 1, Original, false, 0, Monitor, 1.0f}},
      {R"("x",1,"Orig""inal",no,0,"""Desktop""",1)", {"x", 1, Maximized, false, 0, Monitor, 1.0f}},
      // Commas and blanks inside quotes are text; word limits count the content.
      {R"("a, b",1,"Double Original",no,0,Monitor,1)", {"a, b", 1, DoubleOriginal, false, 0, Monitor, 1.0f}},
      {"\"x\",1,\"" + std::string(19, 'w') + "\",\"yes \",0,\" Desktop\",1", {"x", 1, Maximized, false, 0, Monitor, 1.0f}},
      // Numbers may have white space before them, and the speed a sign.
      {R"("x"," 7",Original,no,"-3",Monitor," -2.5")", {"x", 7, Original, false, -3, Monitor, -2.5f}},
      // After a quoted speed, as after any speed, anything goes.
      {R"("x",1,Original,no,0,Monitor,"1.5",and more)", {"x", 1, Original, false, 0, Monitor, 1.5f}},
      {R"("x",1,Original,no,0,Monitor,"1.5"x)", {"x", 1, Original, false, 0, Monitor, 1.5f}},
  });
  ExpectRejected({
      // A number must fill its quotes.
      R"("x","3 ",Original,no,0,Monitor,1)",
      R"("x",3,Original,no,"80x",Monitor,1)",
      R"("x",1,Original,no,0,Monitor,"1,5")",
      R"("x",1,Original,no,0,Monitor,"1.5 ")",
      R"("x","",Original,no,0,Monitor,1)",
      R"("x",1,Original,no,0,Monitor,"")",
      // Empty or overlong content.
      R"("x",1,"",no,0,Monitor,1)",
      "\"x\",1,\"" + std::string(20, 'w') + "\",no,0,Monitor,1",
      R"("x",1,Original,"yes  ",0,Monitor,1)",
      // A quote that is never closed, and text after a closing quote.
      R"("x",1,"Original,no,0,Monitor,1)",
      R"("x",1,Original,no,0,Monitor,"1)",
      R"("a"b",1,Original,no,0,Monitor,1)",
      R"("x","3"4,Original,no,0,Monitor,1)",
      R"("x",1,"Original" ,no,0,Monitor,1)",
  });
}

// A rejected line names the column and the value as found, cut short.
TEST(ParseCsvText, RejectedLinesSayWhy) {
  const struct {
    std::string line;
    std::string why;
  } cases[] = {
      {"", "the line ends after the File field"},
      {"notes: none", R"(the line ends after the File field "notes: none")"},
      {",1,Original,no,0,Monitor,1", "the File field is empty"},
      {R"("a,1,Original,no,0,Monitor,1)", R"(File "a,1,Original,no,0,Monitor,1" has no closing double quote)"},
      {R"(")", "the File field has no closing double quote"},
      {R"("a" ,1,Original,no,0,Monitor,1)", R"(File "a" goes on after its closing double quote)"},
      {R"(""x,1,Original,no,0,Monitor,1)", "the File field goes on after its closing double quote"},
      {"a,1", R"(the line ends after the Loops field "1")"},
      {"a,1 ,Original,no,0,Monitor,1", R"(Loops "1 " is not a whole number)"},
      {"a,,Original,no,0,Monitor,1", "the Loops field is empty"},
      {R"(a,"1,5",Original,no,0,Monitor,1)", R"(Loops "1,5" is not a whole number)"},
      {"a,1,,no,0,Monitor,1", "the Size field is empty"},
      {"a,1,Original,maybe,0,Monitor,1", R"(Bounce "maybe" is longer than 4 bytes)"},
      {"a,1,Original,no,x,Monitor,1", R"(Volume % "x" is not a whole number)"},
      {"a,1,Original,no,0," + std::string(20, 's') + ",1",
       R"(Style "ssssssssssssssssssss" is longer than 19 bytes)"},
      {"a,1,Original,no,0,Monitor", R"(the line ends after the Style field "Monitor")"},
      {"a,1,Original,no,0,Monitor,fast,1", R"(Speed "fast" is not a number)"},
      {"a,1,Original,no,0,Monitor,", "the Speed field is empty"},
      {R"(a,1,Original,no,0,Monitor,"1)", R"(Speed "1" has no closing double quote)"},
      // A decimal comma is named as the likely cause; other text is not.
      {R"(a,1,Original,no,0,Monitor,"1,25")",
       R"(Speed "1,25" is not a number (numbers take "." as the decimal point))"},
      {R"(a,1,Original,no,0,Monitor,"1,x")", R"(Speed "1,x" is not a number)"},
      // Values are cut to about 40 characters, with their length, and
      // control characters escaped.
      {"a," + std::string(100, '7') + "x,Original,no,0,Monitor,1",
       "Loops \"" + std::string(24, '7') + "..." + std::string(12, '7') + "x\" (101 bytes) is not a whole number"},
      {"a,1,Original,no,0,Monitor,\x01\t", R"(Speed "\x01\t" is not a number)"},
  };
  for (const auto& c : cases) {
    CsvRow row;
    std::string why;
    EXPECT_FALSE(ParseCsvText(c.line, &row, &why)) << c.line;
    EXPECT_EQ(why, c.why) << c.line;
  }
}

}  // namespace
}  // namespace trelmox
