// Reading a whole text playlist as the import does: the first line, line
// ends, byte-order marks, and what an early stop says.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "support/memory_stream.h"
#include "text/read_csv_rows.h"

namespace trelmox {
namespace {

using testing::MemorySource;
using platform::TextReader;

constexpr char kHeader[] = "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n";

struct Reading {
  std::vector<std::string> names;
  std::vector<std::size_t> lines;  // the line of each row
  std::vector<std::string> notes;  // as said
  std::vector<bool> marked;        // each row's origin says its name is UTF-8
  RowsRead read;
};

// Every row of `bytes`, the stream getting at most `maxRead` bytes a read.
Reading Read(const std::string& bytes, std::size_t maxRead = static_cast<std::size_t>(-1)) {
  TextReader in(std::make_unique<MemorySource>(bytes, maxRead));
  Reading reading;
  const bool ok = ReadCsvRows(
      in,
      [&](const CsvRow& row, const RowOrigin& origin) {
        reading.marked.push_back(origin.marked);
        reading.names.push_back(row.fileName);
        reading.lines.push_back(origin.line);
        return true;
      },
      &reading.read);
  EXPECT_TRUE(ok) << bytes.substr(0, 60);
  EXPECT_EQ(reading.read.rows, reading.names.size());
  for (const LineNote& note : reading.read.notes) reading.notes.push_back(note.Said());
  EXPECT_EQ(reading.read.stop.empty(), reading.read.end != RowsEnd::kStopped && reading.read.end != RowsEnd::kNoEntry);
  return reading;
}

std::string Row(const std::string& name) { return name + ",1,Original,no,100,Monitor,1"; }

// The same text in UTF-16, each character two bytes.
std::string Utf16(const std::string& ascii, bool bigEndian) {
  std::string wide;
  for (const char c : ascii) {
    wide += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return wide;
}

const std::string kUtf16Reason =
    "the file is UTF-16 (NUL bytes between the characters) and must be saved as UTF-8 or ANSI";

// The reads that cut a text anywhere, CR CR LF and LF CR pairs included.
constexpr std::size_t kReadSizes[] = {1, 2, 3, static_cast<std::size_t>(-1)};

// The first line is dropped when it is our header, the first entry when it
// is a valid row of known words, a stop when its words are known but a field
// is not, when it is separated otherwise or names our columns in another
// order; any other first line is another program's header, said in a note.
// A spreadsheet's separator line and a shell's type line come before it.
TEST(ReadCsvRows, TheFirstLine) {
  const std::string takenAsHeader = "line 1 was taken as a header and skipped: ";
  const struct {
    std::string what;
    std::string bytes;
    std::vector<std::string> names;
    RowsEnd end;
    std::string stop;
    std::vector<std::string> notes;
  } cases[] = {
      {"our header", kHeader + Row("a") + "\r\n" + Row("b"), {"a", "b"}, RowsEnd::kEndOfInput, "", {}},
      {"our header in capitals, quoted, with a column more",
       "\"FILE\",\"loops\",\"Size\",\"Bounce\",\"Volume %\",\"Style\",\"Speed\",Unnamed: 7\n" + Row("a"), {"a"},
       RowsEnd::kEndOfInput, "", {}},
      {"our header alone", kHeader, {}, RowsEnd::kEndOfInput, "", {}},
      {"our header typed with blanks", "File, Loops, Size, Bounce, Volume %, Style, Speed\n" + Row("a"), {"a"},
       RowsEnd::kEndOfInput, "", {}},
      {"our quoted header typed with blanks", "\"File\", \"Loops\",\t\"Size\" , \"Bounce\", \"Volume %\", \"Style\", \"Speed\"\n" + Row("a"),
       {"a"}, RowsEnd::kEndOfInput, "", {}},
      {"a separator line", "sep=,\n" + std::string(kHeader) + Row("a"), {"a"}, RowsEnd::kEndOfInput, "", {}},
      {"a quoted separator line saved again, then rows", "\"sep=,\",,,,,,\r\n" + Row("a"), {"a"},
       RowsEnd::kEndOfInput, "", {}},
      {"a separator line of semicolons", "sep=;\nFile;Loops;Size;Bounce;Volume %;Style;Speed\n", {},
       RowsEnd::kStopped, "line 1: the fields are separated by semicolons; the file needs commas", {}},
      {"a separator line of bars", "\n\"sep=|\"\n", {}, RowsEnd::kStopped,
       "line 2: the fields are separated by \"|\"; the file needs commas", {}},
      {"a type line, then quoted names",
       "#TYPE System.Management.Automation.PSCustomObject\r\n"
       "\"File\",\"Loops\",\"Size\",\"Bounce\",\"Volume %\",\"Style\",\"Speed\"\r\n\"a\",\"1\",\"Original\",\"no\","
       "\"100\",\"Monitor\",\"1\"\r\n",
       {"a"}, RowsEnd::kEndOfInput, "", {}},
      {"a separator line alone", "sep=,\r\n", {}, RowsEnd::kEmpty, "", {}},
      {"semicolons first", "File;Loops;Size;Bounce;Volume %;Style;Speed\r\n/v/a.mp4;1;Maximized;no;100;Monitor;1,25\r\n",
       {}, RowsEnd::kStopped, "line 1: the fields are separated by semicolons; the file needs commas", {}},
      {"our columns in another order", "Loops,File,Size,Bounce,Volume %,Style,Speed\n" + Row("a"), {},
       RowsEnd::kStopped,
       "line 1: the columns are in another order; the file needs File,Loops,Size,Bounce,Volume %,Style,Speed", {}},
      {"our columns after an index column", ",File,Loops,Size,Bounce,Volume %,Style,Speed\n0," + Row("a"), {},
       RowsEnd::kStopped,
       "line 1: the columns are in another order; the file needs File,Loops,Size,Bounce,Volume %,Style,Speed", {}},
      {"six of our columns", "File,Loops,Size,Bounce,Volume %,Style\n" + Row("a"), {"a"}, RowsEnd::kEndOfInput,
       "", {takenAsHeader + "\"File,Loops,Size,Bounce,Volume %,Style\""}},
      {"a row", Row("a") + "\n" + Row("b"), {"a", "b"}, RowsEnd::kEndOfInput, "", {}},
      {"blank lines, then a row", "\n \t\r\n\n" + Row("a"), {"a"}, RowsEnd::kEndOfInput, "", {}},
      {"the column numbers pandas writes", "0,1,2,3,4,5,6\n" + Row("a"), {"a"}, RowsEnd::kEndOfInput, "",
       {takenAsHeader + "\"0,1,2,3,4,5,6\""}},
      {"another program's header", "Path,Count\n" + Row("a"), {"a"}, RowsEnd::kEndOfInput, "",
       {takenAsHeader + "\"Path,Count\""}},
      {"a row with a word no column knows", "a,1,Fullscreen,no,1,Monitor,1\n" + Row("b"), {"b"},
       RowsEnd::kEndOfInput, "", {takenAsHeader + "\"a,1,Fullscreen,no,1,Monitor,1\""}},
      {"a NUL first", std::string("\0x\n", 3) + Row("b"), {"b"}, RowsEnd::kEndOfInput, "",
       {takenAsHeader + "\"\\x00x\""}},
      {"a header after blank lines keeps its number", "\n\nPath\n" + Row("a"), {"a"}, RowsEnd::kEndOfInput, "",
       {"line 3 was taken as a header and skipped: \"Path\""}},
      {"an empty speed", "a,1,Original,no,1,Monitor,\n" + Row("b"), {}, RowsEnd::kStopped,
       "line 1: the Speed field is empty", {}},
      {"a decimal comma, quoted", "a,1,Original,no,1,Monitor,\"1,25\"\n", {}, RowsEnd::kStopped,
       R"(line 1: Speed "1,25" is not a number (numbers take "." as the decimal point))", {}},
      {"a decimal comma", kHeader + std::string("a,1,Original,no,1,Monitor,1,25\r\n") + Row("b"), {},
       RowsEnd::kStopped, R"(line 2: Speed "1,25" is not a number (numbers take "." as the decimal point))", {}},
      {"a volume with a point", "a,1,Original,no,80.5,Monitor,1\n", {}, RowsEnd::kStopped,
       R"(line 1: Volume % "80.5" is not a whole number)", {}},
      {"a long first line", std::string(1000, 'x') + Row("tail") + "\n" + Row("b"), {}, RowsEnd::kStopped,
       "line 1: the line is longer than 999 bytes", {}},
      {"nothing", "", {}, RowsEnd::kEmpty, "", {}},
      {"blank lines", "\r\n \t\n,,,,,,\n", {}, RowsEnd::kEmpty, "", {}},
      {"a byte-order mark alone", "\xEF\xBB\xBF", {}, RowsEnd::kEmpty, "", {}},
      // Shown as bytes of no UTF-8 character, or as characters of the ANSI
      // code page (1252) where that is not UTF-8.
      {"two bytes of a mark", "\xEF\xBB", {}, RowsEnd::kNoEntry,
       takenAsHeader + (platform::AnsiCodePageIsUtf8() ? "\"\\xEF\\xBB\"" : "\"\xC3\xAF\xC2\xBB\""), {}},
      {"a list of paths", "/v/a.mp4\n", {}, RowsEnd::kNoEntry, takenAsHeader + "\"/v/a.mp4\"", {}},
      {"UTF-16, a blank first line", Utf16("\r\n" + Row("a"), false), {}, RowsEnd::kStopped, "line 1: " + kUtf16Reason, {}},
      {"UTF-16, one character", Utf16("a", true), {}, RowsEnd::kStopped, "line 1: " + kUtf16Reason, {}},
      {"UTF-16, a first line of 600 characters", Utf16(std::string(600, 'x') + "\n", false), {}, RowsEnd::kStopped,
       "line 1: " + kUtf16Reason, {}},
      {"a list of paths, two lines", "/v/a.mp4\n/v/b.mp4\n", {}, RowsEnd::kStopped,
       "line 2: the line ends after the File field \"/v/b.mp4\"", {takenAsHeader + "\"/v/a.mp4\""}},
  };
  for (const auto& c : cases) {
    for (const std::size_t maxRead : kReadSizes) {
      const Reading reading = Read(c.bytes, maxRead);
      EXPECT_EQ(reading.names, c.names) << c.what;
      EXPECT_EQ(reading.read.end, c.end) << c.what << ": " << reading.read.stop;
      EXPECT_EQ(reading.read.stop, c.stop) << c.what;
      EXPECT_EQ(reading.notes, c.notes) << c.what;
    }
  }
}

// Every line end a program writes ends one line however the reads cut it;
// the first line end decides whether a lone CR, or a CR after a line feed,
// belongs to the line end.
TEST(ReadCsvRows, LineEnds) {
  const std::string header = "File,Loops,Size,Bounce,Volume %,Style,Speed,";
  std::string twenty = header + "\r";
  std::vector<std::string> twentyNames;
  for (int i = 0; i < 20; ++i) {
    twentyNames.push_back("/home/ana/Videos/clip " + std::to_string(i) + ".mp4");
    twenty += "\"" + twentyNames.back() + "\",1,Maximized,no,100,Monitor,1.00\r";
  }
  ASSERT_GT(twenty.size(), 1000u);
  const struct {
    std::string what;
    std::string bytes;
    std::vector<std::string> names;
    std::vector<std::size_t> lines;
  } cases[] = {
      {"CR CR LF", header + "\r\r\n" + Row("a") + "\r\r\n" + Row("b") + "\r\r\n", {"a", "b"}, {2, 3}},
      {"CR CR LF, no header", Row("a") + "\r\r\n" + Row("b") + "\r\r\n" + Row("c"), {"a", "b", "c"}, {1, 2, 3}},
      {"LF CR", header + "\n\r" + Row("\"a\"") + "\n\r" + Row("b") + "\n\r", {"a", "b"}, {2, 3}},
      {"CR only", header + "\r" + Row("a") + "\r" + Row("b") + "\r", {"a", "b"}, {2, 3}},
      {"CR only, then a CR LF", Row("a") + "\r" + Row("b") + "\r\n" + Row("c") + "\r", {"a", "b", "c"}, {1, 2, 3}},
      {"CR LF, a lone CR inside a name", kHeader + Row("\"a\rb\"") + "\r\n", {"a\rb"}, {2}},
      // A CR that a line feed follows on its line, or one on a blank line,
      // decides nothing.
      {"LF, a lone CR in the first name", Row("\"/v/a\rb.mp4\"") + "\n" + Row("\"c\rd\""), {"/v/a\rb.mp4", "c\rd"},
       {1, 2}},
      {"LF, a blank line of a lone CR first", " \r" + std::string(kHeader) + Row("\"a\rb\"") + "\n", {"a\rb"}, {3}},
      {"LF, then a blank CR LF line", Row("a") + "\n\r\n" + Row("\"\rb\""), {"a", "\rb"}, {1, 3}},
      // After the speed a lone CR is no part of any value: it ends the line.
      {"LF, rows joined by lone CRs", header + "\n" + Row("a") + "\r" + Row("b") + "\r" + Row("c") + "\n" + Row("d") +
           "\r\t\n",
       {"a", "b", "c", "d"}, {2, 3, 4, 5}},
      {"a byte-order mark, then CR only", "\xEF\xBB\xBF" + header + "\r" + Row("a") + "\r", {"a"}, {2}},
      {"CR only, blank lines at the end", header + "\r" + Row("a") + "\r\r \r", {"a"}, {2}},
      {"CR only, twenty rows past one read", twenty, twentyNames, {}},
  };
  for (const auto& c : cases) {
    for (const std::size_t maxRead : kReadSizes) {
      const Reading reading = Read(c.bytes, maxRead);
      EXPECT_EQ(reading.names, c.names) << c.what << ", reads of " << maxRead;
      if (!c.lines.empty()) {
        EXPECT_EQ(reading.lines, c.lines) << c.what << ", reads of " << maxRead;
      }
      EXPECT_EQ(reading.read.end, RowsEnd::kEndOfInput) << c.what << ": " << reading.read.stop;
      EXPECT_EQ(reading.notes, std::vector<std::string>{}) << c.what;
    }
  }
  // A lone CR with no line feed after it within the longest line is the
  // file's line end, however far the rows run.
  const std::string longFirst = "\"" + std::string(950, 'n') + "\",1,Original,no,100,Monitor,1\r" + Row("b") + "\n";
  EXPECT_EQ(Read(longFirst).names.size(), 2u) << "a line feed past the longest line decides nothing";
  // An early stop in a CR-only file counts its lines by their CRs.
  EXPECT_EQ(Read("h\r" + Row("a") + "\rnot a row\r" + Row("b") + "\r").read.stop,
            "line 3: the line ends after the File field \"not a row\"");
}

// What the reading passes over is said in one note a kind, with its first
// line and how many lines, in the order of their lines; blank lines and
// rows of commas are skipped silently wherever they are.
TEST(ReadCsvRows, NotesSayWhatWasNotTakenAsWritten) {
  const std::string words = "Path\n" + std::string("a,1,Fullscreen,no,1,Monitor,1\nb,1,Original,y,1,Monitor,1\n") +
                            Row("c") + "\nd,1,FULLSCREEN,no,1,desk,1\n";
  const struct {
    std::string what;
    std::string bytes;
    std::size_t rows;
    std::vector<std::string> notes;
  } cases[] = {
      {"unknown words, a note for each column", words, 4,
       {"line 1 was taken as a header and skipped: \"Path\"",
        R"(line 2: Size "Fullscreen" is not a size; stored as Maximized (2 lines like this))",
        R"(line 3: Bounce "y" is not yes or no; stored as no)",
        R"(line 5: Style "desk" is not a style; stored as Monitor)"}},
      {"blank lines and rows of commas between rows",
       kHeader + Row("a") + "\r\n\r\n,,,,,,\r\n \t\r\n" + Row("b") + "\r\n, ,,,,,\r\n" + Row("c"), 3, {}},
      {"blanks after a 0x1A", Row("a") + "\n\x1a\r\n \n\x1a\x1a", 1, {}},
      {"a 0x1A right after a row", Row("a") + "\x1a", 1, {}},
  };
  for (const auto& c : cases) {
    const Reading reading = Read(c.bytes);
    EXPECT_EQ(reading.read.end, RowsEnd::kEndOfInput) << c.what << ": " << reading.read.stop;
    EXPECT_EQ(reading.read.rows, c.rows) << c.what;
    EXPECT_EQ(reading.notes, c.notes) << c.what;
  }
  const Reading blanks = Read(kHeader + std::string("\n,,,,,,\n") + Row("a") + "\n\nb,1,Full,no,1,Monitor,1\n");
  EXPECT_EQ(blanks.lines, (std::vector<std::size_t>{4, 6})) << "skipped lines keep their numbers";
}

// A UTF-8 byte-order mark is skipped and says the names are UTF-8; bytes
// that only begin like one belong to the first line.
TEST(ReadCsvRows, ByteOrderMark) {
  const std::string josé = "/v/Jos\xC3\xA9/f\xC3\xAAte.mp4";
  const struct {
    std::string what;
    std::string bytes;
    bool marked;
    std::vector<std::string> names;
  } cases[] = {
      {"mark and header", "\xEF\xBB\xBF" + std::string(kHeader) + "\"" + josé + "\",1,Original,no,1,Monitor,1\r\n",
       true, {josé}},
      {"mark, no header", "\xEF\xBB\xBF\"" + josé + "\",1,Original,no,1,Monitor,1\r\n", true, {josé}},
      {"no mark", std::string(kHeader) + Row(josé), false, {josé}},
      {"the start of a mark", "\xEF\xBB" + Row("x") + "\n" + Row("y"), false, {"\xEF\xBBx", "y"}},
      {"a name that begins with 0xEF", Row("\xEF\xBD\x86") + "\n", false, {"\xEF\xBD\x86"}},
  };
  for (const auto& c : cases) {
    // The mark is found whole however the stream's reads cut it.
    for (const std::size_t maxRead : {std::size_t{1}, std::size_t{2}, static_cast<std::size_t>(-1)}) {
      const Reading reading = Read(c.bytes, maxRead);
      EXPECT_EQ(reading.marked, std::vector<bool>(c.names.size(), c.marked))
          << c.what << ", reads of " << maxRead;
      EXPECT_EQ(reading.names, c.names) << c.what << ", reads of " << maxRead;
      EXPECT_EQ(reading.read.end, RowsEnd::kEndOfInput) << c.what << ": " << reading.read.stop;
    }
  }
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
  const struct {
    std::string what;
    std::string bytes;
    std::size_t rows;
    std::string stop;
  } cases[] = {
      {"decimal comma", table + "\"/v/b.mp4\",1,Original,no,100,Monitor,\"1,25\"\r\n", 1,
       R"(line 3: Speed "1,25" is not a number (numbers take "." as the decimal point))"},
      {"semicolons, quoted, no header",
       "\"/v/a.mp4\";\"1\";\"Maximized\";\"no\";\"100\";\"Monitor\";\"1,25\"\r\n"
       "\"/v/b.mp4\";\"1\";\"Maximized\";\"no\";\"100\";\"Monitor\";\"1,25\"\r\n",
       0, "line 1: the fields are separated by semicolons; the file needs commas"},
      {"semicolons after our header", table + "/v/b.mp4;1;Maximized;no;100;Monitor;1\r\n", 1,
       "line 3: the fields are separated by semicolons; the file needs commas"},
      {"UTF-16 LE", Utf16(text, false), 0, "line 1: " + kUtf16Reason},
      {"UTF-16 LE with its mark", "\xFF\xFE" + Utf16(text, false), 0, "line 1: " + kUtf16Reason},
      {"UTF-16 BE", Utf16(text, true), 0, "line 1: " + kUtf16Reason},
      {"UTF-16 BE with its mark", "\xFE\xFF" + Utf16(text, true), 0, "line 1: " + kUtf16Reason},
      {"UTF-16 header alone", Utf16(kHeader, false), 0, "line 1: " + kUtf16Reason},
      {"semicolons after a quote inside a name", table + "/v/12\" vinyl.mp4;1;Maximized;no;100;Monitor;1\r\n", 1,
       "line 3: the fields are separated by semicolons; the file needs commas"},
      {"semicolons inside a quoted name are no separators",
       table + "\"/v/a;b;c;d;e;f;g;h.mp4\",1,Original,no,80.5,Monitor,1\r\n" + Row("c"), 1,
       R"(line 3: Volume % "80.5" is not a whole number)"},
      {"tabs", table + "/v/b.mp4\t1\tOriginal\tno\t1\tMonitor\t1\r\n" + Row("c"), 1,
       "line 3: the fields are separated by tabs; the file needs commas"},
      {"six fields of semicolons are too few for a row's", table + "a;1;Original;no;1;Monitor\r\n", 1,
       R"(line 3: the line ends after the File field "a;1;Original;no;1;Monitor")"},
      {"a joined piece that is no row", table + Row("b") + "\rnot a row\r\n" + Row("c"), 2,
       "line 4: the line ends after the File field \"not a row\""},
      {"a second header", table + kHeader + Row("c"), 1,
       "line 3: the line is a second header line (two files joined into one?)"},
      {"a line feed in a quoted name", table + "\"/v/new\nline.mp4\",1,Original,no,1,Monitor,1\r\n", 1,
       R"(line 3: File "/v/new" holds a line feed, which a name cannot)"},
      {"an unclosed name with a row's commas but one", table + "\"/v/b,1,Original,no,1,Monitor\r\n", 1,
       R"(line 3: File "/v/b,1,Original,no,1,Monitor" holds a line feed, which a name cannot)"},
      {"an index column, no header", pandas.substr(pandas.find('\n') + 1), 0,
       "line 2: Loops \"/v/b.mp4\" is not a whole number (the line begins with an extra column, such as "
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
       "line 3: Size \"Twice The Original Size\" is longer than 19 bytes"},
      {"Bounce", table + "b,1,Original,ñññ,1,Monitor,1\r\n", 1,
       "line 3: Bounce \"ñññ\" is longer than 5 bytes"},
      {"Volume %", table + "b,1,Original,no,80%,Monitor,1\r\n", 1,
       "line 3: Volume % \"80%\" is not a whole number"},
      {"Style", table + "b,1,Original,no,1,,1\r\n", 1, "line 3: the Style field is empty"},
      {"Speed", table + "b,1,Original,no,1,Monitor,normal\r\n", 1, "line 3: Speed \"normal\" is not a number"},
      {"rows after a 0x1A", table + Row("b") + "\r\n\x1a\r\n" + Row("c") + "\r\n", 2,
       "line 4: a byte 0x1A ends the text there, and lines with content follow it"},
      {"a 0x1A inside a row, rows after it", table + "b,1,Orig\x1ainal\r\n" + Row("c"), 1,
       "line 3: the line ends after the Size field \"Orig\""},
      {"a 0x1A after blank lines, then text", Row("a") + "\n\n\x1a \x1a\nb", 1,
       "line 3: a byte 0x1A ends the text there, and lines with content follow it"},
      {"a NUL first", table + std::string("\0x\r\n", 4), 1, "line 3: the line begins with a NUL byte"},
      {"a long line", table + std::string(1000, 'z') + "\r\n", 1, "line 3: the line is longer than 999 bytes"},
  };
  for (const auto& c : cases) {
    const Reading reading = Read(c.bytes);
    EXPECT_EQ(reading.read.end, RowsEnd::kStopped) << c.what;
    EXPECT_EQ(reading.read.rows, c.rows) << c.what;
    EXPECT_EQ(reading.read.stop, c.stop) << c.what;
  }
}

// A line is judged on its own bytes, wherever a read of the stream ends:
// each middle line here ends a read, or lies a few bytes either side of
// its end, so that the next read moves the buffer it lies in.
TEST(ReadCsvRows, ALineIsJudgedOnItsOwnBytesAcrossAReread) {
  std::string before = kHeader;
  while (before.size() < 3000) before += Row("/v/a name to fill the buffer.mp4") + "\r\n";
  const std::size_t lines = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::string after = "\"/v/XYZWV\",1,Original,no,1,Monitor,qq\r\n" + Row("last") + "\r\n";
  const struct {
    std::string what;
    std::string middle;
    std::string stop;  // empty: every row read
  } cases[] = {
      {"a row with a defect", "x,1,Original,no,1,Monitor,zz\r\n",
       "line " + std::to_string(lines + 1) + ": Speed \"zz\" is not a number"},
      {"six spaces", "      \r\n", "line " + std::to_string(lines + 2) + ": Speed \"qq\" is not a number"},
      {"a row of commas", ",,,,,,\r\n", "line " + std::to_string(lines + 2) + ": Speed \"qq\" is not a number"},
  };
  for (const auto& c : cases) {
    const std::string bytes = before + c.middle + after;
    const std::size_t middleEnd = before.size() + c.middle.size();
    for (std::size_t maxRead = middleEnd - 4; maxRead <= middleEnd + 4; ++maxRead) {
      const Reading reading = Read(bytes, maxRead);
      EXPECT_EQ(reading.read.stop, c.stop) << c.what << ", reads of " << maxRead;
    }
  }
}

TEST(ReadCsvRows, ARefusedRowEndsTheReading) {
  const std::string bytes = Row("a") + "\n" + Row("b") + "\n" + Row("c") + "\n";
  std::unique_ptr<TextReader> in = testing::ReadFromMemory(bytes);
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
