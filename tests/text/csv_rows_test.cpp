// Reading a whole text playlist as the import does: the first line, line
// ends, byte-order marks, and what an early stop says.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/stream/memory_stream.h"
#include "text/csv_rows.h"

namespace trelmox {
namespace {

using platform::MemorySource;
using platform::TextReader;

constexpr char kHeader[] = "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n";

struct Reading {
  std::vector<std::string> names;
  std::vector<std::size_t> lines;  // the line of each row
  RowsRead read;
};

// Every row of `bytes`, the stream getting at most `maxRead` bytes a read.
Reading Read(const std::string& bytes, std::size_t maxRead = static_cast<std::size_t>(-1)) {
  TextReader in(std::make_unique<MemorySource>(bytes, maxRead));
  Reading reading;
  const bool ok = ReadCsvRows(
      in,
      [&](const CsvRow& row, const RowOrigin& origin) {
        EXPECT_EQ(origin.utf8, reading.read.utf8) << "the row's origin and the reading agree";
        reading.names.push_back(row.fileName);
        reading.lines.push_back(origin.line);
        return true;
      },
      &reading.read);
  EXPECT_TRUE(ok) << bytes.substr(0, 60);
  EXPECT_EQ(reading.read.rows, reading.names.size());
  EXPECT_EQ(reading.read.stop.empty(), reading.read.end != RowsEnd::kStopped);
  return reading;
}

std::string Row(const std::string& name) { return name + ",1,Original,no,100,Monitor,1"; }

// The first line is the first entry when it is a valid row, and the header
// otherwise; a header never reads as a row.
TEST(ReadCsvRows, TheFirstLineIsARowOnlyWhenItIsOne) {
  const struct {
    std::string what;
    std::string bytes;
    std::vector<std::string> names;
    std::vector<std::size_t> lines;
  } cases[] = {
      {"our header", kHeader + Row("a") + "\r\n" + Row("b") + "\r\n", {"a", "b"}, {2, 3}},
      {"no header, one row", Row("a") + "\n", {"a"}, {1}},
      {"no header, many rows", Row("a") + "\n" + Row("b") + "\n" + Row("c"), {"a", "b", "c"}, {1, 2, 3}},
      {"no header, quoted", "\"a, b\",2,Original,no,1,Monitor,1\n", {"a, b"}, {1}},
      {"a header that is not ours", "Path;Count\n" + Row("a") + "\n", {"a"}, {2}},
      {"a quoted header",
       "\"File\",\"Loops\",\"Size\",\"Bounce\",\"Volume %\",\"Style\",\"Speed\"\r\n" + Row("a") + "\r\n",
       {"a"}, {2}},
      {"a header whose Loops is a number word", "File,one,Size,Bounce,0,Style,1\n" + Row("a"), {"a"}, {2}},
      {"a header alone", kHeader, {}, {}},
      {"a header and blank lines", std::string(kHeader) + "\r\n \t\r\n\n", {}, {}},
      {"nothing", "", {}, {}},
      // Only the first 1,000 characters of a long first line are discarded;
      // its tail is still line 1.
      {"a long first line", std::string(1000, 'x') + Row("tail") + "\n" + Row("b") + "\n", {"tail", "b"}, {1, 2}},
  };
  for (const auto& c : cases) {
    const Reading reading = Read(c.bytes);
    EXPECT_EQ(reading.names, c.names) << c.what;
    EXPECT_EQ(reading.lines, c.lines) << c.what;
    EXPECT_EQ(reading.read.end, RowsEnd::kEndOfInput) << c.what << ": " << reading.read.stop;
  }
}

// A file whose first line ends with a lone CR has lone CRs for line ends; in
// any other file a lone CR is a character of its line.
TEST(ReadCsvRows, LoneCrFiles) {
  std::string twenty = kHeader;
  twenty.pop_back();  // its CR LF becomes a lone CR
  twenty.back() = '\r';
  std::vector<std::string> twentyNames;
  std::vector<std::size_t> twentyLines;
  for (int i = 0; i < 20; ++i) {
    twentyNames.push_back("/home/ana/Videos/clip " + std::to_string(i) + ".mp4");
    twentyLines.push_back(static_cast<std::size_t>(i) + 2);
    twenty += "\"" + twentyNames.back() + "\",1,Maximized,no,100,Monitor,1.00\r";
  }
  ASSERT_GT(twenty.size(), 1000u);
  const struct {
    std::string what;
    std::string bytes;
    std::vector<std::string> names;
  } cases[] = {
      {"CR only, short", "File,Loops,Size,Bounce,Volume %,Style,Speed,\r" + Row("a") + "\r" + Row("b") + "\r",
       {"a", "b"}},
      {"CR only, no header", Row("a") + "\r" + Row("b"), {"a", "b"}},
      {"CR only, then a CR LF", Row("a") + "\r" + Row("b") + "\r\n" + Row("c") + "\r", {"a", "b", "c"}},
      {"CR LF, a lone CR inside a name", kHeader + Row("\"a\rb\"") + "\r\n", {"a\rb"}},
      {"LF, a lone CR at a line's end", "h\n" + Row("\"a\r\"") + "\r\r\n" + Row("b") + "\n", {"a\r", "b"}},
      {"a byte-order mark, then CR only", "\xEF\xBB\xBF" "h\r" + Row("a") + "\r", {"a"}},
      {"CR only, blank lines at the end", "h\r" + Row("a") + "\r\r \r", {"a"}},
  };
  for (const auto& c : cases) {
    const Reading reading = Read(c.bytes);
    EXPECT_EQ(reading.names, c.names) << c.what;
    EXPECT_EQ(reading.read.end, RowsEnd::kEndOfInput) << c.what << ": " << reading.read.stop;
  }
  for (const std::size_t maxRead : {std::size_t{7}, static_cast<std::size_t>(-1)}) {
    const Reading reading = Read(twenty, maxRead);
    EXPECT_EQ(reading.names, twentyNames) << maxRead;
    EXPECT_EQ(reading.lines, twentyLines) << maxRead;
  }
  // An early stop in a CR-only file counts its lines by their CRs.
  EXPECT_EQ(Read("h\r" + Row("a") + "\rnot a row\r" + Row("b") + "\r").read.stop,
            "line 3: the line ends after the File field \"not a row\"");
}

// A UTF-8 byte-order mark is skipped and says the names are UTF-8; bytes
// that only begin like one belong to the first line. Where the code page is
// not UTF-8 (Windows), text without the mark whose bytes are UTF-8 says so
// too when a read holds a whole character beyond ASCII.
TEST(ReadCsvRows, ByteOrderMark) {
  const std::string josé = "/v/Jos\xC3\xA9/f\xC3\xAAte.mp4";
  const struct {
    std::string what;
    std::string bytes;
    bool utf8;
    std::vector<std::string> names;
    bool utf8Bytes;  // all valid UTF-8, a character beyond ASCII in it
  } cases[] = {
      {"mark and header", "\xEF\xBB\xBF" + std::string(kHeader) + "\"" + josé + "\",1,Original,no,1,Monitor,1\r\n",
       true, {josé}, false},
      {"mark, no header", "\xEF\xBB\xBF\"" + josé + "\",1,Original,no,1,Monitor,1\r\n", true, {josé}, false},
      {"mark alone", "\xEF\xBB\xBF", true, {}, false},
      {"no mark", std::string(kHeader) + Row(josé), false, {josé}, true},
      {"the start of a mark", "\xEF\xBB" + Row("x") + "\n" + Row("y"), false, {"\xEF\xBBx", "y"}, false},
      {"a name that begins with 0xEF", Row("\xEF\xBD\x86") + "\n", false, {"\xEF\xBD\x86"}, true},
  };
  for (const auto& c : cases) {
    // The mark is found whole however the stream's reads cut it.
    for (const std::size_t maxRead : {std::size_t{1}, std::size_t{2}, static_cast<std::size_t>(-1)}) {
      const Reading reading = Read(c.bytes, maxRead);
      // Reads of one or two bytes hold no whole character beyond ASCII.
      const bool told = !platform::AnsiCodePageIsUtf8() && c.utf8Bytes && maxRead > 2;
      EXPECT_EQ(reading.read.utf8, c.utf8 || told) << c.what << ", reads of " << maxRead;
      EXPECT_EQ(reading.names, c.names) << c.what << ", reads of " << maxRead;
      EXPECT_EQ(reading.read.end, RowsEnd::kEndOfInput) << c.what << ": " << reading.read.stop;
    }
  }
}

// The same text in UTF-16, each character two bytes.
std::string Utf16(const std::string& ascii, bool bigEndian) {
  std::string wide;
  for (const char c : ascii) {
    wide += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return wide;
}

// An early stop names the line, the column and the value as found, and the
// likely cause where the line makes it plain.
TEST(ReadCsvRows, EarlyStopsSayWhereAndWhy) {
  const std::string table = kHeader + Row("/v/a.mp4") + "\r\n";
  const std::string text = table + "\"/v/b.mp4\",1,Maximized,no,100,Monitor,1.00\r\n";
  const std::string pandas =
      ",File,Loops,Size,Bounce,Volume %,Style,Speed\n"
      "0,/v/a.mp4,1,Maximized,no,100,Monitor,1.0\n"
      "1,/v/b.mp4,1,Maximized,no,100,Monitor,1.0\n";
  const std::string utf16Reason =
      "the file is UTF-16 (NUL bytes between the characters) and must be saved as UTF-8 or ANSI";
  const struct {
    std::string what;
    std::string bytes;
    std::size_t rows;
    std::string stop;
  } cases[] = {
      {"decimal comma", table + "\"/v/b.mp4\",1,Original,no,100,Monitor,\"1,25\"\r\n", 1,
       R"(line 3: Speed "1,25" is not a number (numbers take "." as the decimal point))"},
      {"semicolons", "File;Loops;Size;Bounce;Volume %;Style;Speed\r\n/v/a.mp4;1;Maximized;no;100;Monitor;1,25\r\n",
       0, "line 2: the fields are separated by semicolons; the file needs commas"},
      {"semicolons, quoted, no header",
       "\"/v/a.mp4\";\"1\";\"Maximized\";\"no\";\"100\";\"Monitor\";\"1,25\"\r\n"
       "\"/v/b.mp4\";\"1\";\"Maximized\";\"no\";\"100\";\"Monitor\";\"1,25\"\r\n",
       0, "line 2: the fields are separated by semicolons; the file needs commas"},
      {"UTF-16 LE", Utf16(text, false), 0, "line 2: " + utf16Reason},
      {"UTF-16 LE with its mark", "\xFF\xFE" + Utf16(text, false), 0, "line 2: " + utf16Reason},
      {"UTF-16 BE", Utf16(text, true), 0, "line 1: " + utf16Reason},
      {"UTF-16 BE with its mark", "\xFE\xFF" + Utf16(text, true), 0, "line 2: " + utf16Reason},
      {"UTF-16 header alone", Utf16(kHeader, false), 0, "line 2: " + utf16Reason},
      {"an index column", pandas, 0,
       "line 2: Loops \"/v/a.mp4\" is not a whole number (the line begins with an extra column, such as "
       "the index a table program writes; File must be the first column)"},
      {"a number first, but no row after it", table + "7,x,1\r\n" + Row("c"), 1,
       "line 3: Loops \"x\" is not a whole number"},
      {"a long value", table + "b," + std::string(500, 'x') + ",Original,no,1,Monitor,1\r\n", 1,
       "line 3: Loops \"" + std::string(24, 'x') + "..." + std::string(13, 'x') +
           "\" (500 bytes) is not a whole number"},
      {"File", table + "\"/v/b.mp4,1,Original,no,1,Monitor,1\r\n", 1,
       "line 3: File \"/v/b.mp4,1,Original,no,1,Monitor,1\" has no closing double quote"},
      {"Loops", table + "b,1 ,Original,no,1,Monitor,1\r\n", 1, "line 3: Loops \"1 \" is not a whole number"},
      {"Size", table + "b,1,Twice The Original Size,no,1,Monitor,1\r\n", 1,
       "line 3: Size \"Twice The Original Size\" is longer than 19 characters"},
      {"Bounce", table + "b,1,Original,maybe,1,Monitor,1\r\n", 1,
       "line 3: Bounce \"maybe\" is longer than 4 characters"},
      {"Volume %", table + "b,1,Original,no,80%,Monitor,1\r\n", 1,
       "line 3: Volume % \"80%\" is not a whole number"},
      {"Style", table + "b,1,Original,no,1,,1\r\n", 1, "line 3: the Style field is empty"},
      {"Speed", table + "b,1,Original,no,1,Monitor,normal\r\n", 1, "line 3: Speed \"normal\" is not a number"},
      {"an empty line", table + "\r\n" + Row("c"), 1, "line 3: the line is empty"},
      {"a NUL first", table + std::string("\0x\r\n", 4), 1, "line 3: the line begins with a NUL byte"},
      {"a NUL first in the first line", std::string("\0x\n", 3) + Row("b"), 0,
       "line 1: the line begins with a NUL byte"},
      {"an empty first line", "\n" + Row("b"), 0, "line 1: the line is empty"},
      {"a long line", table + std::string(1000, 'z') + "\r\n", 1, "line 3: the line is longer than 999 bytes"},
  };
  for (const auto& c : cases) {
    const Reading reading = Read(c.bytes);
    EXPECT_EQ(reading.read.end, RowsEnd::kStopped) << c.what;
    EXPECT_EQ(reading.read.rows, c.rows) << c.what;
    EXPECT_EQ(reading.read.stop, c.stop) << c.what;
  }
}

TEST(ReadCsvRows, ARefusedRowEndsTheReading) {
  const std::string bytes = Row("a") + "\n" + Row("b") + "\n" + Row("c") + "\n";
  std::unique_ptr<TextReader> in = platform::ReadFromMemory(bytes);
  std::vector<std::string> names;
  RowsRead read;
  EXPECT_FALSE(ReadCsvRows(
      *in,
      [&](const CsvRow& row, const RowOrigin&) {
        names.push_back(row.fileName);
        return row.fileName != "b";
      },
      &read));
  EXPECT_EQ(read.end, RowsEnd::kRefused);
  EXPECT_EQ(read.rows, 1u);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace trelmox
