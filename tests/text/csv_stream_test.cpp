// Reading lines and rows from text, and writing them, over memory streams.

#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/stream/memory_stream.h"
#include "text/csv_reader.h"
#include "text/csv_rows.h"
#include "text/csv_writer.h"

namespace trelmox {
namespace {

using enum RowSize;
using enum RowStyle;
using platform::TextReader;
using platform::TextWriter;

constexpr int kReadsPerFile = 4;

// One line as the line reader gives it: true and `*line` set when the read
// gave a line of at least one character before any NUL byte.
bool ReadLine(TextReader& in, LineEnds* ends, std::string* line) {
  LineBuffer buffer;
  const LineRead read = ReadLineFrom(in, buffer, ends);
  line->assign(read.kind == LineKind::kText ? read.text : std::string_view());
  return !line->empty();
}

// Up to kReadsPerFile ReadLine results over a file of `bytes`, each the
// line's text or "<false>".
std::vector<std::string> ReadLines(const std::string& bytes) {
  std::unique_ptr<TextReader> in = platform::ReadFromMemory(bytes);
  LineEnds ends = LineEnds::kUndecided;
  std::vector<std::string> results;
  for (int i = 0; i < kReadsPerFile; ++i) {
    std::string line = "stale";
    const bool ok = ReadLine(*in, &ends, &line);
    EXPECT_EQ(ok, !line.empty());
    results.push_back(ok ? line : "<false>");
  }
  return results;
}

TEST(ReadLine, LinesAndWhereReadingStops) {
  const std::string x999(999, 'x');
  const std::string x1000(1000, 'x');
  const std::string f = "<false>";
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> results;
  } cases[] = {
      {"LF file", "a\nbc\n", {"a", "bc", f, f}},
      {"CR LF file", "a\r\nbc\r\n", {"a", "bc", f, f}},
      // The first line end decides whether a lone CR ends lines.
      {"lone CR stays after a LF", "a\nb\rc\r\nd\r", {"a", "b\rc", "d\r", f}},
      {"lone CR stays after a CR LF", "a\r\nb\rc\n", {"a", "b\rc", f, f}},
      {"lone CR ends lines when it comes first", "a\rb\r\nc\rd", {"a", "b", "c", "d"}},
      {"CR-only file", "a\rbc\r", {"a", "bc", f, f}},
      {"CR-only file, empty line", "a\r\rb\r", {"a", f, f, f}},
      {"CR-only file, 0x1A", "a\r\x1a" "b\r", {"a", f, f, f}},
      {"CR-only file, 999 characters", x999 + "\rb\r", {x999, "b", f, f}},
      {"CR-only file, 1,200 characters", x1000 + "tail\rb\r", {f, "tail", "b", f}},
      {"last line without LF", "a\nlast", {"a", "last", f, f}},
      {"empty file", "", {f, f, f, f}},
      {"blank line ends input for good", "a\n\nb\n", {"a", f, f, f}},
      {"blank CR LF line", "a\r\n\r\nb\r\n", {"a", f, f, f}},
      {"0x1A ends input", "a\n\x1a" "b\n", {"a", f, f, f}},
      {"0x1A inside a line", "ab\x1a" "cd\nef\n", {"ab", f, f, f}},
      {"NUL inside ends the text", std::string("ab\0cd\nef\n", 9), {"ab", "ef", f, f}},
      {"NUL first leaves the LF", std::string("\0ab\nef\n", 7), {f, f, f, f}},
      {"NUL first on a later line", std::string("a\n\0b\nc\n", 8), {"a", f, f, f}},
      {"NUL first on a later CR LF line", std::string("a\r\n\0b\r\nc\r\n", 11), {"a", f, f, f}},
      {"999 characters", x999 + "\nb\n", {x999, "b", f, f}},
      {"999 characters, CR LF", x999 + "\r\nb\r\n", {x999, "b", f, f}},
      {"999 characters at the end", x999, {x999, f, f, f}},
      // The 1,000th character is consumed; reading resumes at the 1,001st.
      {"1,000 characters", x1000 + "\nb\n", {f, f, f, f}},
      {"1,200 characters", x1000 + "tail\nb\n", {f, "tail", "b", f}},
      {"1,000 characters at the end", x1000, {f, f, f, f}},
      {"NUL inside a long line", std::string(500, 'x') + std::string(1, '\0') + std::string(499, 'x') + "tail\nb\n",
       {f, "tail", "b", f}},
      // A long line that begins with a NUL is a long line like any other.
      {"NUL first in a long line", std::string(1, '\0') + x999 + "tail\nb\n", {f, "tail", "b", f}},
      {"NUL first in 999 characters", std::string(1, '\0') + std::string(998, 'x') + "\nb\n", {f, f, f, f}},
      {"line after a long one", x1000 + x999 + "\nb\n", {f, std::string(999, 'x'), "b", f}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadLines(c.bytes), c.results) << c.what;
  }
}

// ReadLine as the stream's one-character calls define it, to check the line
// reader that takes plain bytes in bulk.
bool ReadLineByCharacters(TextReader& in, LineEnds* ends, std::string* line) {
  // Peek gives '\r' only for a CR that no line feed follows.
  const auto endsLine = [ends](int c) {
    if (*ends == LineEnds::kUndecided && (c == '\n' || c == '\r')) {
      *ends = c == '\n' ? LineEnds::kLineFeed : LineEnds::kLoneCrToo;
    }
    return c == '\n' || (c == '\r' && *ends == LineEnds::kLoneCrToo);
  };
  std::string text;
  while (text.size() < static_cast<std::size_t>(kMaxLineLength)) {
    const int c = in.Peek();
    if (c == TextReader::kEnd || endsLine(c)) break;
    text += static_cast<char>(in.Get());
  }
  bool ok = false;
  const int next = in.Peek();
  if (text.size() == static_cast<std::size_t>(kMaxLineLength) && next != TextReader::kEnd &&
      !endsLine(next)) {
    in.Get();  // the 1,000th character of a long line, whatever its first byte
  } else if (!text.empty() && text[0] != '\0') {
    in.Get();
    ok = true;
  }
  if (in.Failed()) ok = false;
  *line = ok ? text.substr(0, text.find('\0')) : std::string();
  return !line->empty();
}

// Files of several stream buffers with CRs, CR LF pairs, NULs and lines of
// every length up to past the limit, some with a 0x1A somewhere, read line
// by line both ways; half of them begin with a line that a lone CR ends.
TEST(ReadLine, MatchesTheCharacterByCharacterReader) {
  std::mt19937 random(7);
  for (int file = 0; file < 8; ++file) {
    // In a file that a lone CR ends lines in, CRs are line ends only: two in
    // a row would be an empty line, which ends the reading for good.
    const bool loneCrEnds = file % 4 >= 2;
    std::string bytes = loneCrEnds ? "h\r" : "h\n";
    while (bytes.size() < 200000) {
      // Short lines, lines up to the limit, and overlong ones whose rest
      // (from the 1,001st character) is read as a line of its own.
      const std::size_t length = random() % 4 != 0   ? 1 + random() % 120
                                 : random() % 2 == 0 ? 900 + random() % 100
                                                     : 1001 + random() % 100;
      for (std::size_t i = 0; i < length; ++i) {
        const auto pick = random() % 100;
        // A short line that begins with a NUL would end the reading for
        // good; a long one may, and is read past like any long line.
        const bool starts = i == 0 || i == 1000;
        const bool nulFirst = i == 0 && length > 1000 && pick < 30;
        bytes += nulFirst ? '\0'
                 : starts ? 'L'
                 : pick < 4 ? (loneCrEnds ? 'c' : '\r')
                 : pick < 6 ? '\0'
                            : static_cast<char>('a' + pick % 26);
      }
      const char* const ends[] = {"\r\n", "\n", "\r"};
      bytes += ends[random() % (loneCrEnds ? 3 : 2)];
    }
    if (file % 2 == 1) bytes[bytes.size() / 2 + random() % (bytes.size() / 2)] = '\x1a';
    // The bulk reader gets its bytes in odd-sized pieces, so that lines and
    // CR LF pairs straddle the stream's refills.
    TextReader bulk(std::make_unique<platform::MemorySource>(bytes, 4093 + 1000 * file));
    TextReader single(std::make_unique<platform::MemorySource>(bytes));
    LineEnds bulkEnds = LineEnds::kUndecided;
    LineEnds singleEnds = LineEnds::kUndecided;
    std::size_t lines = 0;
    for (int read = 0; read < 4000; ++read) {
      std::string expected;
      std::string line = "stale";
      const bool expectedOk = ReadLineByCharacters(single, &singleEnds, &expected);
      ASSERT_EQ(ReadLine(bulk, &bulkEnds, &line), expectedOk) << "file " << file << ", read " << read;
      ASSERT_EQ(line, expected) << "file " << file << ", read " << read;
      lines += expectedOk ? 1 : 0;
    }
    EXPECT_GT(lines, 100u) << "file " << file;
    EXPECT_EQ(bulkEnds, loneCrEnds ? LineEnds::kLoneCrToo : LineEnds::kLineFeed) << "file " << file;
  }
}

// Lines are searched for a line feed, CR or 0x1A sixteen bytes at a time:
// each, at every place up to past two such steps, gives what the character
// by character reader gives, in a file where a lone CR ends lines and in one
// where it does not.
TEST(ReadLine, StopBytesAreFoundAnywhereInTheLine) {
  for (const char* first : {"", "h\n"}) {
    for (const char stop : {'\n', '\r', '\x1a'}) {
      for (std::size_t at = 0; at <= 40; ++at) {
        const std::string bytes = first + std::string(at, 'a') + stop + std::string(40 - at, 'b') +
                                  "\r\nnext\n";
        TextReader bulk(std::make_unique<platform::MemorySource>(bytes));
        TextReader single(std::make_unique<platform::MemorySource>(bytes));
        LineEnds bulkEnds = LineEnds::kUndecided;
        LineEnds singleEnds = LineEnds::kUndecided;
        for (int read = 0; read < 5; ++read) {
          std::string expected;
          std::string line;
          const bool expectedOk = ReadLineByCharacters(single, &singleEnds, &expected);
          ASSERT_EQ(ReadLine(bulk, &bulkEnds, &line), expectedOk) << int{stop} << " at " << at;
          ASSERT_EQ(line, expected) << int{stop} << " at " << at << ", read " << read;
        }
      }
    }
  }
}

// A line's text ends at its first NUL, which is looked for in the same pass
// as the line's end: a NUL at every place of lines of every length up to
// past four such steps, none at all, and one right after the line feed (in
// the same sixteen bytes, but the next line's).
TEST(ReadLine, TextEndsAtTheFirstNulWhereverItLies) {
  for (std::size_t length = 1; length <= 70; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      std::string bytes = "h\n" + std::string(length, 'a') + "\n" + std::string(1, '\0') + "b\nnext\n";
      if (at < length) bytes[2 + at] = '\0';
      TextReader bulk(std::make_unique<platform::MemorySource>(bytes));
      TextReader single(std::make_unique<platform::MemorySource>(bytes));
      LineEnds bulkEnds = LineEnds::kUndecided;
      LineEnds singleEnds = LineEnds::kUndecided;
      for (int read = 0; read < 4; ++read) {
        std::string expected;
        std::string line = "stale";
        const bool expectedOk = ReadLineByCharacters(single, &singleEnds, &expected);
        ASSERT_EQ(ReadLine(bulk, &bulkEnds, &line), expectedOk) << length << ", NUL at " << at;
        ASSERT_EQ(line, expected) << length << ", NUL at " << at << ", read " << read;
        if (read == 1) {
          EXPECT_EQ(line.size(), at) << length << ", NUL at " << at;
        }
      }
    }
  }
}

// The bytes a writer leaves after `write` ran on it and it was closed.
template <typename WriteFunction>
std::string Written(WriteFunction write) {
  std::string bytes;
  std::unique_ptr<TextWriter> out = platform::WriteToMemory(&bytes);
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
        std::unique_ptr<TextWriter> out = platform::WriteToMemory(&written);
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
    std::unique_ptr<TextWriter> out = platform::WriteToMemory(&bytes);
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
  // A sink that takes nothing.
  struct BrokenSink final : platform::ByteSink {
    bool Write(const void*, std::size_t, platform::Failure* failure) override {
      *failure = {0, "takes nothing"};
      return false;
    }
    bool Close(platform::Failure* failure) override {
      *failure = {0, "takes nothing"};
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
  EXPECT_EQ(platform::Describe(failure), "takes nothing");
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
    std::unique_ptr<TextWriter> out = platform::WriteToMemory(&bytes);
    ASSERT_TRUE(WriteCsvHeader(*out));
    std::string refusal;
    for (const auto& c : cases) ASSERT_TRUE(WriteCsvRow(*out, c.written, &refusal)) << refusal;
    platform::Failure failure;
    ASSERT_TRUE(out->Close(&failure));
  }
  std::vector<CsvRow> rows;
  std::unique_ptr<TextReader> in = platform::ReadFromMemory(bytes);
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
