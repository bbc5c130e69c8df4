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
      {line("original", "1", "Desk"), row(Original, false, Monitor)},
      // Blanks inside a word are part of it.
      {line("Full  Screen", "ye s", "unknown"), row(Maximized, false, Monitor)},
      {line("unknown", "yes", "Desktop"), row(Maximized, true, Desktop)},
  });
}

// Blanks (spaces and tabs) around a word are no part of it, quoted or not;
// the field's limit still counts them, and a field of blanks is empty.
TEST(ParseCsvText, BlanksAroundWords) {
  ExpectAccepted({
      // Typed by hand, a blank after each comma.
      {"a, 1, Full Screen, yes, 80, Desktop, 1.5", {"a", 1, FullScreen, true, 80, Desktop, 1.5f}},
      {"a,1,\t1/4 Screen\t, yes ,0,Desktop  ,1", {"a", 1, QuarterScreen, true, 0, Desktop, 1.0f}},
      {R"(a,1," Original "," no",0," Desktop",1)", {"a", 1, Original, false, 0, Desktop, 1.0f}},
      // Nineteen bytes, blanks and all.
      {"a,1,    Full Screen    ,no,0,Monitor,1", {"a", 1, FullScreen, false, 0, Monitor, 1.0f}},
  });
  ExpectRejected({
      "a,1,     Full Screen    ,no,0,Monitor,1",  // twenty bytes
      "a,1,Original,no,0, Desktop            ,1",
      "a,1,   ,no,0,Monitor,1",
      "a,1,Original,\t,0,Monitor,1",
      R"(a,1,Original,no,0," ",1)",
  });
  CsvRow row;
  RowRemarks remarks;
  ASSERT_TRUE(ParseCsvText("a, 1, Full Screen, yes, 80, Desktop, 1.5", &row, nullptr, &remarks));
  EXPECT_EQ(remarks.unknownWords, (std::array<std::string, 3>{}));
}

// Bounce takes true and false as spreadsheets write them, in any letter
// case; its field holds five bytes, so that "false" fits.
TEST(ParseCsvText, BounceTakesTrueAndFalse) {
  const struct {
    std::string word;
    bool bounce;
  } cases[] = {
      {"true", true},   {"TRUE", true},   {"True", true}, {"false", false}, {"FALSE", false},
      {"fAlSe", false}, {"yes  ", true},  {" no  ", false}, {"t", false},   {"1", false},
  };
  for (const auto& c : cases) {
    ExpectAccepted({{"a,1,Original," + c.word + ",0,Monitor,1", {"a", 1, Original, c.bounce, 0, Monitor, 1.0f}}});
  }
  ExpectRejected({"a,1,Original, false,0,Monitor,1", "a,1,Original,falsey,0,Monitor,1",
                  R"(a,1,Original,"yes   ",0,Monitor,1)"});
}

// A row's remarks say, for each word column, what a word that column does
// not know was stored as, and hold the text after a lone CR that ends the
// row after its speed.
TEST(ParseCsvText, RemarksNameEachUnknownWordAndTheJoinedText) {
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
      {"ORIGINAL, oui ,0,Desktop,1", {"", R"(Bounce "oui" is not yes or no; stored as no)", ""}, ""},
      {"Original,NO,0,Desktop 2,1", {"", "", R"(Style "Desktop 2" is not a style; stored as Monitor)"}, ""},
      // A lone CR ends the row when text follows it; blanks and commas
      // after it are the line's end.
      {"Original,no,0,Monitor,1.00\r\"b\",2", {}, "\"b\",2"},
      {"Original,no,0,Monitor,\"1.5\" \rb", {}, "b"},
      {"Original,no,0,Monitor,1.5,,\rb", {}, "b"},
      {"Original,no,0,Monitor,1.5\r, \r", {}, ""},
  };
  for (const auto& c : cases) {
    CsvRow row;
    RowRemarks remarks;
    remarks.unknownWords = {"stale", "stale", "stale"};
    const std::string line = "f,1," + c.rest;  // the tail points into it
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
  });
  ExpectRejected({
      "a,1," + w19 + "w,no,0,Monitor,1",
      "a,1,Original,no,0," + w19 + "w,1",
      "a,1,,no,0,Monitor,1",
      "a,1,Original,,0,Monitor,1",
      "a,1,Original,no,0,,1",
  });
}

// Loops and Volume are 32-bit signed: a value beyond that range is refused
// with the column and the value, never wrapped.
TEST(ParseCsvText, IntegersWithinTheirRange) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const struct {
    std::string text;
    std::int32_t value;  // when accepted
    std::string why;     // after the column and the value; empty when accepted
  } cases[] = {
      {"2147483647", kMax, ""},
      {"+2147483647", kMax, ""},
      {"-2147483648", kMin, ""},
      {"00000000002147483647", kMax, ""},  // leading zeros are no magnitude
      {"-0", 0, ""},
      {"2147483648", 0, "is out of range"},
      {"-2147483649", 0, "is out of range"},
      {"4294967296", 0, "is out of range"},
      {"4294967297", 0, "is out of range"},
      {"-4294967295", 0, "is out of range"},
      {"99999999999", 0, "is out of range"},
      {"184467440737095516170", 0, "is out of range"},  // past 64 bits too
      {"99999999999x", 0, "is not a whole number"},
  };
  for (const bool loopsColumn : {true, false}) {
    for (const auto& c : cases) {
      const std::string loops = loopsColumn ? c.text : "1";
      const std::string volume = loopsColumn ? "1" : c.text;
      const std::string line = "a," + loops + ",Original,no," + volume + ",Monitor,1";
      CsvRow row;
      std::string why;
      const bool parsed = ParseCsvText(line, &row, &why);
      ASSERT_EQ(parsed, c.why.empty()) << line << ": " << why;
      if (parsed) {
        EXPECT_EQ(loopsColumn ? row.loops : row.volume, c.value) << line;
      } else {
        EXPECT_EQ(why, std::string(loopsColumn ? "Loops" : "Volume %") + " \"" + c.text + "\" " + c.why);
      }
    }
  }
}

TEST(ParseCsvText, IntegerSyntax) {
  auto line = [](const std::string& loops, const std::string& volume) {
    return "a," + loops + ",Original,no," + volume + ",Monitor,1";
  };
  auto row = [](std::int32_t loops, std::int32_t volume) {
    return CsvRow{"a", loops, Original, false, volume, Monitor, 1.0f};
  };
  ExpectAccepted({
      {line("+7", "-7"), row(7, -7)},
      {line("0", "-1"), row(0, -1)},  // not clamped on reading
      {line("3", "007"), row(3, 7)},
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

// The speed is a number and nothing else, blanks around it aside, quoted or
// not; after it only empty fields (commas and blanks) may follow.
TEST(ParseCsvText, Speed) {
  const struct {
    std::string speed;
    float value;
  } accepted[] = {
      {"1", 1.0f},          {".5", 0.5f},         {"5.", 5.0f},          {"1.5e2", 150.0f},
      {"1.5e0", 1.5f},      {"2e", 2.0f},         {"1e39", kInfinity},   {"-1e39", -kInfinity},
      {"-0.25", -0.25f},    {"-0", -0.0f},        {"1e-50", 0.0f},       {"16777217", 16777216.0f},
      {" 2.5", 2.5f},       {"2.5 \t", 2.5f},     {"1.00,", 1.0f},       {"1.5 , ,,", 1.5f},
      {"1\r", 1.0f},        {"\"1.5\"", 1.5f},    {"\" 1.5 \"", 1.5f},   {"\"1.5\" ,", 1.5f},
  };
  for (const auto& c : accepted) {
    ExpectAccepted({{"a,1,Original,no,0,Monitor," + c.speed, {"a", 1, Original, false, 0, Monitor, c.value}}});
  }
  const std::string decimalPoint = " (numbers take \".\" as the decimal point)";
  const struct {
    std::string speed;
    std::string why;
  } refused[] = {
      {"0x10", R"(Speed "0x10" is not a number)"},
      {"1.00 and more", R"(Speed "1.00 and more" is not a number)"},
      {"1.5x,", R"(Speed "1.5x" is not a number)"},
      {"inf", R"(Speed "inf" is not a number)"},
      {"nan", R"(Speed "nan" is not a number)"},
      {"e5", R"(Speed "e5" is not a number)"},
      {".", R"(Speed "." is not a number)"},
      {"-", R"(Speed "-" is not a number)"},
      {"1,25", R"(Speed "1,25" is not a number)" + decimalPoint},
      {"-1,5,", R"(Speed "-1,5" is not a number)" + decimalPoint},
      {"\"1,25\"", R"(Speed "1,25" is not a number)" + decimalPoint},
      // A number with its fraction is followed by another field.
      {"1.5,25", R"(the line goes on after the Speed field: ",25")"},
      {"1.5, x", R"(the line goes on after the Speed field: ", x")"},
      {"1 ,x", R"(the line goes on after the Speed field: ",x")"},
      {"\"1.5\",x", R"(the line goes on after the Speed field: ",x")"},
      {"\"1.5\"x", R"(Speed "1.5" goes on after its closing double quote)"},
      {"\"1.5\",\"\"", R"(the line goes on after the Speed field: ",\"\"")"},
      {"\"1.5 x\"", R"(Speed "1.5 x" is not a number)"},
      {"", "the Speed field is empty"},
      {"  ", "the Speed field is empty"},
      {"\"\"", "the Speed field is empty"},
      {",1", "the Speed field is empty"},
  };
  for (const auto& c : refused) {
    const std::string line = "a,1,Original,no,0,Monitor," + c.speed;
    CsvRow row;
    std::string why;
    EXPECT_FALSE(ParseCsvText(line, &row, &why)) << line;
    EXPECT_EQ(why, c.why) << line;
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
      {"\"x\",1,\"" + std::string(19, 'w') + "\",\"yes \",0,\" Desktop\",1", {"x", 1, Maximized, true, 0, Desktop, 1.0f}},
      // Numbers may have white space before them, and the speed a sign.
      {R"("x"," 7",Original,no,"-3",Monitor," -2.5")", {"x", 7, Original, false, -3, Monitor, -2.5f}},
  });
  ExpectRejected({
      // A number must fill its quotes.
      R"("x","3 ",Original,no,0,Monitor,1)",
      R"("x",3,Original,no,"80x",Monitor,1)",
      R"("x",1,Original,no,0,Monitor,"1,5")",
      R"("x","",Original,no,0,Monitor,1)",
      R"("x",1,Original,no,0,Monitor,"")",
      // Empty or overlong content.
      R"("x",1,"",no,0,Monitor,1)",
      "\"x\",1,\"" + std::string(20, 'w') + "\",no,0,Monitor,1",
      R"("x",1,Original,"yes   ",0,Monitor,1)",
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
      {"a,1,Original,maybe?,0,Monitor,1", R"(Bounce "maybe?" is longer than 5 bytes)"},
      {"a,4294967297,Original,no,0,Monitor,1", R"(Loops "4294967297" is out of range)"},
      {"a,1,Original,no,x,Monitor,1", R"(Volume % "x" is not a whole number)"},
      {"a,1,Original,no,0," + std::string(20, 's') + ",1",
       R"(Style "ssssssssssssssssssss" is longer than 19 bytes)"},
      {"a,1,Original,no,0,Monitor", R"(the line ends after the Style field "Monitor")"},
      {"a,1,Original,no,0,Monitor,fast,1", R"(Speed "fast" is not a number)"},
      {"a,1,Original,no,0,Monitor,", "the Speed field is empty"},
      {R"(a,1,Original,no,0,Monitor,"1)", R"(Speed "1" has no closing double quote)"},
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
