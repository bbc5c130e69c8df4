// Reading lines and rows from text, and writing them, over memory streams.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/memory_stream.h"
#include "text/csv_reader.h"
#include "text/line_reader.h"
#include "text/read_csv_rows.h"
#include "text/csv_writer.h"

namespace trelmox {
namespace {

using enum RowSize;
using enum RowStyle;
using platform::TextReader;
using platform::TextWriter;

// What the line reader gives, read after read: a line's text (up to its
// first NUL byte), "<long>" for a line over the limit (where the reading
// ends), "<end>" at the end of the input, and "<mark>" after either when a
// byte 0x1A ended the input.
std::string Shown(const LineRead& line) {
  std::string shown = line.kind == LineKind::kLine      ? std::string(line.text)
                      : line.kind == LineKind::kTooLong ? "<long>"
                                                        : "<end>";
  return line.endMark ? shown + "<mark>" : shown;
}

std::vector<std::string> ReadLines(const std::string& bytes, std::size_t maxRead, LineEnds* ends) {
  TextReader in(std::make_unique<testing::MemorySource>(bytes, maxRead));
  std::vector<std::string> results;
  for (;;) {
    const LineRead line = ReadLineFrom(in, ends);
    results.push_back(Shown(line));
    if (line.kind != LineKind::kLine || line.endMark) return results;
  }
}

// The line reader's rules, byte by byte over the whole text.
std::vector<std::string> ModelLines(const std::string& s, LineEnds* ends) {
  std::vector<std::string> results;
  const auto at = [&](std::size_t i) { return i < s.size() ? s[i] : '\0'; };
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == ','; };
  constexpr auto kLimit = static_cast<std::size_t>(kMaxLineLength) + 1;
  for (std::size_t p = 0;;) {
    const std::size_t start = p;
    std::size_t endLength = 0;
    for (; p < s.size() && p - start < kLimit && s[p] != '\x1a'; ++p) {
      if (s[p] == '\n') {
        const bool crLfNext = at(p + 2) == '\n' || (at(p + 2) == '\r' && at(p + 3) == '\n');
        if (*ends == LineEnds::kUndecided) {
          *ends = at(p + 1) == '\r' && !crLfNext ? LineEnds::kLineFeedCr : LineEnds::kLineFeed;
        }
        endLength = *ends == LineEnds::kLineFeedCr && at(p + 1) == '\r' ? 2 : 1;
      } else if (s[p] == '\r' && (at(p + 1) == '\n' || (at(p + 1) == '\r' && at(p + 2) == '\n'))) {
        if (*ends == LineEnds::kUndecided) *ends = LineEnds::kLineFeed;
        endLength = at(p + 1) == '\n' ? 2 : 3;
      } else if (s[p] == '\r' && *ends == LineEnds::kUndecided) {
        // Blank so far: a blank line's end. Else a byte of its line when a
        // line feed ends the line within the limit, and otherwise the end.
        bool feedFollows = false;
        for (std::size_t q = p + 1; q < std::min(s.size(), start + kLimit) && s[q] != '\x1a'; ++q) {
          if (s[q] == '\n') {
            feedFollows = true;
            break;
          }
        }
        if (std::all_of(s.begin() + static_cast<std::ptrdiff_t>(start), s.begin() + static_cast<std::ptrdiff_t>(p),
                        blank)) {
          endLength = 1;
        } else if (!feedFollows) {
          *ends = LineEnds::kLoneCrToo;
          endLength = 1;
        }
      } else if (s[p] == '\r') {
        endLength = *ends == LineEnds::kLoneCrToo ? 1 : 0;
      }
      if (endLength > 0) break;
    }
    if (p - start >= kLimit) {
      results.push_back("<long>");
      return results;
    }
    const std::string line = s.substr(start, p - start);
    const bool mark = endLength == 0 && p < s.size();
    if (line.empty() && endLength == 0) {
      results.push_back("<end>");
    } else {
      results.push_back(line.substr(0, line.find('\0')));
    }
    if (mark) results.back() += "<mark>";
    if (endLength == 0) {
      if (!mark && results.back() != "<end>") results.push_back("<end>");
      return results;
    }
    p += endLength;
  }
}

// The reader gives what the model gives, and decides the same line ends,
// however the stream's reads cut the text.
void ExpectAsModel(const std::string& bytes, const std::string& what) {
  LineEnds modelEnds = LineEnds::kUndecided;
  const std::vector<std::string> expected = ModelLines(bytes, &modelEnds);
  for (const std::size_t maxRead : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4093},
                                    static_cast<std::size_t>(-1)}) {
    LineEnds ends = LineEnds::kUndecided;
    ASSERT_EQ(ReadLines(bytes, maxRead, &ends), expected) << what << ", reads of " << maxRead;
    EXPECT_EQ(ends, modelEnds) << what << ", reads of " << maxRead;
  }
}

TEST(ReadLine, LinesAndLineEnds) {
  const std::string x999(999, 'x');
  const std::string x1000(1000, 'x');
  const std::string e = "<end>";
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> results;
    LineEnds ends;
  } cases[] = {
      {"LF", "a\nbc\n", {"a", "bc", e}, LineEnds::kLineFeed},
      {"CR LF", "a\r\nbc\r\n", {"a", "bc", e}, LineEnds::kLineFeed},
      {"CR CR LF is one end", "a\r\r\nbc\r\r\nd", {"a", "bc", "d", e}, LineEnds::kLineFeed},
      {"LF CR, first", "a\n\rbc\n\rd\n\r", {"a", "bc", "d", e}, LineEnds::kLineFeedCr},
      {"LF CR after a LF is a CR of its line", "a\nb\n\rc\n", {"a", "b", "\rc", e}, LineEnds::kLineFeed},
      {"lone CR after a LF stays", "a\nb\rc\r\nd\r", {"a", "b\rc", "d\r", e}, LineEnds::kLineFeed},
      {"lone CR ends lines when it comes first", "a\rb\rc\rd", {"a", "b", "c", "d", e}, LineEnds::kLoneCrToo},
      {"a lone CR that a line feed follows stays", "a\rb\r\nc\rd", {"a\rb", "c\rd", e}, LineEnds::kLineFeed},
      {"a lone CR on a blank line decides nothing", " ,\ra\rb\n", {" ,", "a\rb", e}, LineEnds::kLineFeed},
      {"nor one on a blank line, then lone CRs", "\ra\rb", {"", "a", "b", e}, LineEnds::kLoneCrToo},
      {"LF, then a blank CR LF line", "a\n\r\nb\n\rc", {"a", "", "b", "\rc", e}, LineEnds::kLineFeed},
      {"empty lines are lines", "a\n\n\r\nb", {"a", "", "", "b", e}, LineEnds::kLineFeed},
      {"last line without an end", "a\nlast", {"a", "last", e}, LineEnds::kLineFeed},
      {"nothing", "", {e}, LineEnds::kUndecided},
      {"0x1A ends the input", "a\n\x1a" "b\n", {"a", "<end><mark>"}, LineEnds::kLineFeed},
      {"0x1A inside a line", "ab\x1a" "cd\nef\n", {"ab<mark>"}, LineEnds::kUndecided},
      {"NUL ends a line's text", std::string("ab\0cd\n\0x\nef", 11), {"ab", "", "ef", e}, LineEnds::kLineFeed},
      {"999 bytes", x999 + "\r\nb", {x999, "b", e}, LineEnds::kLineFeed},
      {"999 bytes, CR CR LF", x999 + "\r\r\nb", {x999, "b", e}, LineEnds::kLineFeed},
      {"999 bytes at the end", x999, {x999, e}, LineEnds::kUndecided},
      // The reading ends at a line over the limit, judged at its 1,000th byte.
      {"1,000 bytes", "a\n" + x1000 + "tail\nb\n", {"a", "<long>"}, LineEnds::kLineFeed},
      {"1,000 bytes at the end", x1000, {"<long>"}, LineEnds::kUndecided},
      {"a long line with a 0x1A", x1000 + "ta\x1ail\nb\n", {"<long>"}, LineEnds::kUndecided},
      {"a long line of lone CRs", "a\r" + x1000 + "\rb", {"a", "<long>"}, LineEnds::kLoneCrToo},
  };
  for (const auto& c : cases) {
    for (const std::size_t maxRead : {std::size_t{1}, std::size_t{2}, static_cast<std::size_t>(-1)}) {
      LineEnds ends = LineEnds::kUndecided;
      EXPECT_EQ(ReadLines(c.bytes, maxRead, &ends), c.results) << c.what << ", reads of " << maxRead;
      EXPECT_EQ(ends, c.ends) << c.what << ", reads of " << maxRead;
    }
    ExpectAsModel(c.bytes, c.what);
  }
}

// Files of several stream buffers with every kind of line end, CRs, NULs,
// and lines of every length up to the limit, some with a 0x1A or a line
// past the limit somewhere, read in pieces that cut lines and line ends
// anywhere.
TEST(ReadLine, MatchesTheModelOnLargeFiles) {
  std::mt19937 random(7);
  for (int file = 0; file < 8; ++file) {
    const char* const firstEnds[] = {"\n", "\r\n", "\r", "\n\r"};
    std::string bytes = std::string("h") + firstEnds[file % 4];
    while (bytes.size() < 200000) {
      const std::size_t length = random() % 4 != 0 ? 1 + random() % 120 : 900 + random() % 100;
      for (std::size_t i = 0; i < length; ++i) {
        const auto pick = random() % 100;
        bytes += pick < 3 ? '\r' : pick < 5 ? '\0' : static_cast<char>('a' + pick % 26);
      }
      const char* const ends[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\r"};
      bytes += ends[random() % 5];
    }
    if (file % 2 == 1) bytes[bytes.size() / 2 + random() % (bytes.size() / 2)] = '\x1a';
    if (file % 4 == 2) bytes.insert(bytes.size() - 1000, std::string(1200, 'L'));
    ExpectAsModel(bytes, "file " + std::to_string(file));
  }
}

// Lines are searched for a line feed, CR or 0x1A, and for a NUL, eight
// bytes at a time: each, at every place of lines up to past several such
// steps, gives what the model gives.
TEST(ReadLine, StopsAndNulsAreFoundAnywhereInTheLine) {
  for (const char* first : {"", "h\n"}) {
    for (const char stop : {'\n', '\r', '\x1a', '\0'}) {
      for (std::size_t at = 0; at <= 40; ++at) {
        const std::string bytes = first + std::string(at, 'a') + stop + std::string(40 - at, 'b') +
                                  "\r\nnext\n";
        ExpectAsModel(bytes, std::to_string(int{stop}) + " at " + std::to_string(at));
      }
    }
  }
}

// The bytes a writer leaves after `write` ran on it and it was closed.
template <typename WriteFunction>
std::string Written(WriteFunction write) {
  std::string bytes;
  std::unique_ptr<TextWriter> out = testing::WriteToMemory(&bytes);
  write(*out);
  platform::Failure failure;
  EXPECT_TRUE(out->Close(&failure));
  return bytes;
}

CsvRow Row(std::string name = "f") { return CsvRow{std::move(name), 1, Maximized, false, 0, Monitor, 1.0f}; }

std::string WrittenRow(const CsvRow& row) {
  return Written([&](TextWriter& out) {
    std::string refusal;
    EXPECT_TRUE(WriteCsvRow(out, row, &refusal)) << refusal;
  });
}

TEST(WriteCsv, HeaderAndExampleRowByteForByte) {
  const std::string bytes = Written([](TextWriter& out) {
    std::string refusal;
    EXPECT_TRUE(WriteCsvHeader(out));
    EXPECT_TRUE(WriteCsvRow(out, {R"(C:\v\a.avi)", 3, HalfScreen, true, 80, Desktop, 1.0f}, &refusal));
  });
  EXPECT_EQ(bytes,
            "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n"
            "\"C:\\v\\a.avi\",3,1/2 Screen,yes,80,Desktop,1.00\r\n");
}

TEST(WriteCsv, LoopsAreClamped) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const struct {
    std::int32_t loops;
    const char* text;
  } cases[] = {{-1, "9999"}, {0, "1"},      {-5, "1"},    {-2, "1"},    {kMin, "1"},
               {1, "1"},     {2, "2"},      {9999, "9999"}, {10000, "9999"}, {kMax, "9999"}};
  for (const auto& c : cases) {
    CsvRow row = Row();
    row.loops = c.loops;
    EXPECT_EQ(WrittenRow(row), "\"f\"," + std::string(c.text) + ",Maximized,no,0,Monitor,1.00\r\n")
        << c.loops;
  }
}

TEST(WriteCsv, WordsAndUnclampedVolume) {
  const struct {
    RowSize size;
    RowStyle style;
    bool bounce;
    std::int32_t volume;
    const char* middle;  // between the loops and the speed
  } cases[] = {
      {Maximized, Monitor, false, 0, "Maximized,no,0,Monitor"},
      {FullScreen, Desktop, true, 100, "Full Screen,yes,100,Desktop"},
      {ThreeQuarterScreen, Monitor, true, -5, "3/4 Screen,yes,-5,Monitor"},
      {HalfScreen, Desktop, true, 2147483647, "1/2 Screen,yes,2147483647,Desktop"},
      {QuarterScreen, Monitor, false, -2147483647 - 1, "1/4 Screen,no,-2147483648,Monitor"},
      {Original, Desktop, false, 80, "Original,no,80,Desktop"},
      {DoubleOriginal, Monitor, false, 80, "Double Original,no,80,Monitor"},
      {Unknown, Monitor, false, 80, "unknown,no,80,Monitor"},
      {static_cast<RowSize>(8), Monitor, false, 80, "unknown,no,80,Monitor"},
  };
  for (const auto& c : cases) {
    CsvRow row = Row();
    row.sizeMode = c.size;
    row.style = c.style;
    row.bounce = c.bounce;
    row.volume = c.volume;
    EXPECT_EQ(WrittenRow(row), "\"f\",1," + std::string(c.middle) + ",1.00\r\n") << c.middle;
  }
}

TEST(WriteCsv, DoubleQuotesInNamesAreDoubled) {
  const struct {
    std::string name;
    std::string field;
  } cases[] = {
      {R"(a "b", c)", R"("a ""b"", c")"},
      {R"(")", R"("""")"},
      {R"(""x)", R"("""""x")"},
      {"tab\there\rcr", "\"tab\there\rcr\""},  // other control characters stand as they are
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WrittenRow(Row(c.name)), c.field + ",1,Maximized,no,0,Monitor,1.00\r\n") << c.name;
  }
}

// Names are scanned for the bytes that need care in steps of several bytes,
// the last few in the step that ends the name: such a byte is found at every
// place of names up to past four such steps, among bytes next to it in value
// that need no care.
TEST(WriteCsv, BytesThatNeedCareAreFoundAnywhereInTheName) {
  const struct {
    char byte;
    const char* reason;  // null: written, the quote doubled
  } bytes[] = {{'"', nullptr},
               {'\n', "the name holds a line feed"},
               {'\x1a', "the name holds the byte 0x1A"},
               {'\0', "the name holds a NUL byte"}};
  const std::string kTail = ",1,Maximized,no,0,Monitor,1.00\r\n";
  for (std::size_t length = 1; length <= 70; ++length) {
    const char fillers[] = {'\xC3', '\x01', '\x1b', '!', '#', '\x0b', '\x19', '\x9a'};
    const std::string plain(length, fillers[length % std::size(fillers)]);
    EXPECT_EQ(WrittenRow(Row(plain)), "\"" + plain + "\"" + kTail) << length;
    for (std::size_t at = 0; at < length; ++at) {
      for (const auto& b : bytes) {
        std::string name = plain;
        name[at] = b.byte;
        std::string refusal;
        std::string written;
        std::unique_ptr<TextWriter> out = testing::WriteToMemory(&written);
        const bool wrote = WriteCsvRow(*out, Row(name), &refusal);
        platform::Failure failure;
        ASSERT_TRUE(out->Close(&failure));
        if (b.reason == nullptr) {
          std::string field = name;
          field.insert(at, 1, '"');
          EXPECT_TRUE(wrote);
          EXPECT_EQ(written, "\"" + field + "\"" + kTail) << length << " at " << at;
        } else {
          EXPECT_FALSE(wrote);
          EXPECT_TRUE(refusal.starts_with(b.reason)) << length << " at " << at << ": " << refusal;
        }
      }
    }
  }
}

// The longest line a row can have after its name.
CsvRow LongestTail(std::string name) {
  return {std::move(name), -1, DoubleOriginal, true, -2147483647 - 1, Desktop,
          -std::numeric_limits<float>::infinity()};
}
const std::string kLongestTail =
    "\",9999,Double Original,yes,-2147483648,Desktop,-"
    "1000000000000000000000000000000000000000.00";

TEST(WriteCsv, RowsThatCannotReadBackAreRefusedAndNothingIsWritten) {
  // A name whose line, quotes doubled, is 999 bytes is the longest written.
  const std::size_t longestName = 999 - 1 - kLongestTail.size();
  const std::string quotes(longestName / 2, '"');
  const std::string kShortTail = "\"\",1,Maximized,no,0,Monitor,1.00";  // both quotes
  const struct {
    CsvRow row;
    const char* reason;  // the start of the refusal; null: written
  } cases[] = {
      {Row(""), "the name is empty"},
      {Row("a\nb"), "the name holds a line feed"},
      {Row("a\x1a" "b"), "the name holds the byte 0x1A"},
      {Row(std::string("a\0b", 3)), "the name holds a NUL byte"},
      {LongestTail(std::string(longestName, 'n')), nullptr},
      {LongestTail(std::string(longestName + 1, 'n')), "its line would be 1000 bytes long"},
      {LongestTail(quotes + (longestName % 2 == 1 ? "n" : "")), nullptr},
      {LongestTail(quotes + "\""), "its line would be"},
      // A short tail leaves room for a longer name.
      {Row(std::string(999 - kShortTail.size(), 'n')), nullptr},
      {Row(std::string(1000 - kShortTail.size(), 'n')), "its line would be 1000 bytes long"},
  };
  for (const auto& c : cases) {
    std::string refusal;
    std::string bytes;
    std::unique_ptr<TextWriter> out = testing::WriteToMemory(&bytes);
    const bool wrote = WriteCsvRow(*out, c.row, &refusal);
    platform::Failure failure;
    ASSERT_TRUE(out->Close(&failure));
    if (c.reason == nullptr) {
      EXPECT_TRUE(wrote) << refusal;
      EXPECT_EQ(bytes.size(), 999u + 2) << c.row.fileName.size();
      continue;
    }
    EXPECT_FALSE(wrote) << c.reason;
    EXPECT_TRUE(refusal.starts_with(c.reason)) << refusal;
    EXPECT_EQ(bytes, "") << c.reason;
  }
}

TEST(WriteCsv, FalseOnceTheStreamFailed) {
  // A sink that takes nothing, with a number of its own.
  static constexpr long kTakesNothing = 28;
  struct BrokenSink final : platform::ByteSink {
    bool Write(const void*, std::size_t, platform::Failure* failure) override {
      *failure = {kTakesNothing};
      return false;
    }
    bool Close(platform::Failure* failure) override {
      *failure = {kTakesNothing};
      return false;
    }
  };
  TextWriter out(std::make_unique<BrokenSink>());
  const CsvRow row = Row(std::string(900, 'n'));
  std::string refusal;
  // The rows fill the stream's buffer; the write that flushes it fails, and
  // every one after it.
  int written = 0;
  while (WriteCsvRow(out, row, &refusal) && written < 1000) ++written;
  EXPECT_LT(written, 1000);
  EXPECT_EQ(refusal, "") << "a failed stream is no refusal";
  EXPECT_FALSE(WriteCsvRow(out, Row(), &refusal));
  EXPECT_FALSE(WriteCsvHeader(out));
  platform::Failure failure;
  EXPECT_FALSE(out.Close(&failure));
  EXPECT_EQ(failure.code, kTakesNothing);
}

TEST(WriteCsv, RowsReadBackAsWritten) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  const struct {
    CsvRow written;
    CsvRow read;
  } cases[] = {
      {{R"(C:\v\a.avi)", 3, HalfScreen, true, 80, Desktop, 1.0f},
       {R"(C:\v\a.avi)", 3, HalfScreen, true, 80, Desktop, 1.0f}},
      {{"a,b.avi", -1, DoubleOriginal, true, -3, Monitor, 0.125f},
       {"a,b.avi", 9999, DoubleOriginal, true, -3, Monitor, 0.13f}},
      {{" lead", 0, Unknown, false, 0, Monitor, -2.675f}, {" lead", 1, Maximized, false, 0, Monitor, -2.67f}},
      {{"x", 10000, Original, false, 100, Desktop, 123456.78f}, {"x", 9999, Original, false, 100, Desktop, 123456.78f}},
      {{"big", 1, FullScreen, false, 0, Monitor, 3.0e38f}, {"big", 1, FullScreen, false, 0, Monitor, 3.0e38f}},
      {{"inf", 1, ThreeQuarterScreen, false, 0, Desktop, kInfinity},
       {"inf", 1, ThreeQuarterScreen, false, 0, Desktop, kInfinity}},
      {{"-inf", 1, QuarterScreen, false, 0, Desktop, -kInfinity},
       {"-inf", 1, QuarterScreen, false, 0, Desktop, -kInfinity}},
      {{"nan", 1, QuarterScreen, false, 0, Desktop, std::numeric_limits<float>::quiet_NaN()},
       {"nan", 1, QuarterScreen, false, 0, Desktop, 0.0f}},
      {{"neg0", 1, QuarterScreen, false, 0, Desktop, -0.0f}, {"neg0", 1, QuarterScreen, false, 0, Desktop, -0.0f}},
      // Names the old writer lost: quotes, quotes at either end, a long name.
      {{R"(say "hi", "bye")", 1, Original, false, 0, Monitor, 1.0f},
       {R"(say "hi", "bye")", 1, Original, false, 0, Monitor, 1.0f}},
      {{R"("")", 1, Original, false, 0, Monitor, 1.0f}, {R"("")", 1, Original, false, 0, Monitor, 1.0f}},
      {{std::string(900, 'j'), 1, Original, false, 0, Monitor, 1.0f},
       {std::string(900, 'j'), 1, Original, false, 0, Monitor, 1.0f}},
  };
  std::string bytes;
  {
    std::unique_ptr<TextWriter> out = testing::WriteToMemory(&bytes);
    ASSERT_TRUE(WriteCsvHeader(*out));
    std::string refusal;
    for (const auto& c : cases) ASSERT_TRUE(WriteCsvRow(*out, c.written, &refusal)) << refusal;
    platform::Failure failure;
    ASSERT_TRUE(out->Close(&failure));
  }
  std::vector<CsvRow> rows;
  std::unique_ptr<TextReader> in = testing::ReadFromMemory(bytes);
  RowsRead read;
  ASSERT_TRUE(ReadCsvRows(
      *in,
      [&](const CsvRow& row, const RowOrigin&) {
        rows.push_back(row);
        return true;
      },
      &read));
  EXPECT_EQ(read.end, RowsEnd::kEndOfInput);
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CsvRow& row = rows[i];
    const CsvRow& expected = cases[i].read;
    EXPECT_EQ(row.fileName, expected.fileName);
    EXPECT_EQ(row.loops, expected.loops) << expected.fileName;
    EXPECT_EQ(row.sizeMode, expected.sizeMode) << expected.fileName;
    EXPECT_EQ(row.bounce, expected.bounce) << expected.fileName;
    EXPECT_EQ(row.volume, expected.volume) << expected.fileName;
    EXPECT_EQ(row.style, expected.style) << expected.fileName;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(row.speed), std::bit_cast<std::uint32_t>(expected.speed))
        << expected.fileName << " " << row.speed;
  }
}

}  // namespace
}  // namespace trelmox
