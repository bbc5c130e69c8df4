#include "convert/import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/export.h"
#include "convert/fault_store.h"
#include "convert/row_mapping.h"
#include "support/playlist_files.h"
#include "playlist/vorn_store.h"
#include "support/temp_dir.h"

namespace trelmox {
namespace {

using testing::Exists;
using testing::LoadPlaylist;
using testing::ReadBytes;
using testing::SavePlaylist;
using testing::ScopedFaultStore;
using testing::StoreFaults;
using testing::TempDir;
using testing::TestEntry;
using testing::WriteBytes;

constexpr char kHeader[] = "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n";

class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterVornStore(); }
  void TearDown() override { EXPECT_EQ(ScopedFaultStore::LiveInstances(), 0); }

  // Imports `text` and returns the playlist it gave.
  std::vector<TestEntry> Import(const std::string& text) {
    WriteBytes(csv_, text);
    EXPECT_TRUE(ImportCsvToPlaylist(csv_.c_str(), vorn_.c_str(), &diagnostic_));
    return LoadPlaylist(vorn_);
  }

  // Imports `text`, exports the playlist again and returns the text.
  std::string RoundTrip(const std::string& text) {
    WriteBytes(csv_, text);
    EXPECT_TRUE(ImportCsvToPlaylist(csv_.c_str(), vorn_.c_str(), &diagnostic_));
    const std::string out = dir_.File("out.csv");
    EXPECT_TRUE(ExportPlaylistToCsv(vorn_.c_str(), out.c_str(), &diagnostic_));
    return ReadBytes(out);
  }

  TempDir dir_;
  Diagnostic diagnostic_;  // what the conversions report; the first report stands
  std::string csv_ = dir_.File("in.csv");
  std::string vorn_ = dir_.File("out.vorn");
};

TEST_F(ImportTest, RowsComeBackNormalisedThroughAnExport) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      // What the export writes comes back unchanged.
      {"\"C:\\v\\a.avi\",3,1/2 Screen,yes,80,Desktop,1.00",
       "\"C:\\v\\a.avi\",3,1/2 Screen,yes,80,Desktop,1.00"},
      {"\"a, b.avi\",9999,Full Screen,no,0,Monitor,0.13",
       "\"a, b.avi\",9999,Full Screen,no,0,Monitor,0.13"},
      // The plain shape reads the same fields.
      {"C:\\v\\a.avi,3,1/2 Screen,yes,80,Desktop,1", "\"C:\\v\\a.avi\",3,1/2 Screen,yes,80,Desktop,1.00"},
      // Loop counts outside 1 to 9999 come back clamped.
      {"a,-1,Original,no,1,Monitor,1", "\"a\",9999,Original,no,1,Monitor,1.00"},
      {"a,0,Original,no,1,Monitor,1", "\"a\",1,Original,no,1,Monitor,1.00"},
      {"a,100000,Original,no,1,Monitor,1", "\"a\",9999,Original,no,1,Monitor,1.00"},
      // Speeds come back rounded to two decimals.
      {"a,1,Original,no,1,Monitor,0.125", "\"a\",1,Original,no,1,Monitor,0.13"},
      {"a,1,Original,no,1,Monitor,-1.5e2", "\"a\",1,Original,no,1,Monitor,-150.00"},
      {"a,1,Original,no,1,Monitor,1e39", "\"a\",1,Original,no,1,Monitor,"
                                         "1000000000000000000000000000000000000000.00"},
      // Words in any case; unknown words take their column's default.
      {"a,1,double ORIGINAL,YES,1,desktop,1", "\"a\",1,Double Original,yes,1,Desktop,1.00"},
      {"a,1,unknown,y,1,Screen,1", "\"a\",1,Maximized,no,1,Monitor,1.00"},
      {"a,1,3/4 screen,no,1,Monitor,1", "\"a\",1,3/4 Screen,no,1,Monitor,1.00"},
      {"a,1,1/4 Screen,no,1,Monitor,1", "\"a\",1,1/4 Screen,no,1,Monitor,1.00"},
      {"a,1,full screen,no,1,Monitor,1", "\"a\",1,Full Screen,no,1,Monitor,1.00"},
      // Blanks around words and empty fields after the speed are dropped;
      // true and false come back as yes and no.
      {"a,1, Original ,TRUE,1, Desktop,1", "\"a\",1,Original,yes,1,Desktop,1.00"},
      {"a,1,Maximized,false,-40,Monitor,1,,", "\"a\",1,Maximized,no,-40,Monitor,1.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundTrip(std::string(kHeader) + c.in + "\r\n"),
              std::string(kHeader) + c.out + "\r\n")
        << c.in;
  }
}

TEST_F(ImportTest, RecordsHoldTheRowsUnclamped) {
  const std::vector<TestEntry> entries = Import(
      "header\n"
      "a.avi,0,Full Screen,yes,-3,Desktop,0.5\n"
      "b.avi,-1,Original,no,100000,Monitor,2\n"
      "c.avi,100000,Double Original,no,7,Monitor,-0.25\n");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], (TestEntry{.name = "a.avi", .loops = 0, .volume = -3, .scale = 1.0f,
                                   .speed = 0.5f, .screenRelative = 1, .keepAspect = 0,
                                   .bounce = 1, .monitorStyle = 0}));
  EXPECT_EQ(entries[1], (TestEntry{.name = "b.avi", .loops = -1, .volume = 100000,
                                   .scale = 1.0f, .speed = 2.0f, .screenRelative = 0}));
  EXPECT_EQ(entries[2], (TestEntry{.name = "c.avi", .loops = 100000, .volume = 7,
                                   .scale = 2.0f, .speed = -0.25f, .screenRelative = 0}));
}

// Blank lines anywhere, rows of commas, a 0x1A at the end and our header
// alone are no loss: every entry is saved.
TEST_F(ImportTest, WhatCarriesNoEntryIsSkipped) {
  const std::string row = "x,1,Original,no,1,Monitor,1\n";
  struct Case {
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n", {}},
      {std::string(kHeader) + "\r\n \t\r\n\n", {}},
      {kHeader + std::string("a,1,Original,no,1,Monitor,1\n\n  \r\n\t\n"), {"a"}},
      {kHeader + std::string("a,1,Original,no,1,Monitor,1\r\nb,1,Original,no,1,Monitor,1"), {"a", "b"}},
      {kHeader + std::string("a,1,Original,no,1,Monitor,1\n\x1A\r\n"), {"a"}},
      {"a,1,Original,no,1,Monitor,1\n\n,, ,,\t,,\n   \n" + row, {"a", "x"}},
  };
  for (const Case& c : cases) {
    Diagnostic diagnostic;
    WriteBytes(csv_, c.text);
    EXPECT_TRUE(ImportCsvToPlaylist(csv_.c_str(), vorn_.c_str(), &diagnostic)) << c.text.substr(0, 60);
    std::vector<std::string> names;
    for (const TestEntry& e : LoadPlaylist(vorn_)) names.push_back(e.name);
    EXPECT_EQ(names, c.names) << c.text.substr(0, 60);
    EXPECT_EQ(diagnostic.Lines(), "") << c.text.substr(0, 60);
  }
}

// Any line that stops the reading, before the first entry or after the
// last, fails the import: nothing is saved and the line and why are said.
TEST_F(ImportTest, ALineThatStopsTheReadingSavesNothing) {
  const std::string row = "b,1,Original,no,1,Monitor,1\n";
  const struct {
    std::string text;
    std::string why;
  } cases[] = {
      {"h\nb;1;Original;no;1;Monitor;1\n", "line 2: the fields are separated by semicolons; the file needs commas"},
      {"h\n\"b\",1,Original,no,1,Monitor\n", "line 2: the line ends after the Style field \"Monitor\""},
      {std::string(1000, 'h') + "tail\n" + row, "line 1: the line is longer than 999 bytes"},
      {"b,1,Original,no,1,Monitor,\n" + row, "line 1: the Speed field is empty"},
      {"h\na,1,Original,no,1,Monitor,1\nb,1,Original,no,1,Monitor,1\nc,1 ,Original,no,1,Monitor,1\n" + row,
       "line 4: Loops \"1 \" is not a whole number"},
      {"h\na,1,Original,no,1,Monitor,1\n" + std::string("\0x\n", 3), "line 3: the line begins with a NUL byte"},
      {"h\na,1,Original,no,1,Monitor,1\n\n\x1A" + row,
       "line 4: a byte 0x1A ends the text there, and lines with content follow it"},
      // However long the line or the value, the message is short.
      {std::string(1 << 20, 'v') + "\n" + row, "line 1: the line is longer than 999 bytes"},
      {"h\n" + std::string(1 << 20, 'v') + ",x,Original,no,1,Monitor,1\n" + row,
       "line 2: the line is longer than 999 bytes"},
      {"h\n" + std::string(800, 'v') + "," + std::string(90, '9') + "x,Original,no,1,Monitor,1\n",
       "line 2: Loops \"" + std::string(24, '9') + "..." + std::string(12, '9') +
           "x\" (91 bytes) is not a whole number"},
  };
  for (const auto& c : cases) {
    WriteBytes(vorn_, "old playlist");
    WriteBytes(csv_, c.text);
    Diagnostic diagnostic;
    EXPECT_FALSE(ImportCsvToPlaylist(csv_.c_str(), vorn_.c_str(), &diagnostic)) << c.why;
    EXPECT_EQ(diagnostic.Line(), "trelmox: " + csv_ + ": " + c.why + "; nothing was saved\n");
    EXPECT_LT(diagnostic.Line().size(), 300u) << c.why;
    EXPECT_EQ(ReadBytes(vorn_), "old playlist") << c.why;
  }
  // Nor is a destination that does not exist created.
  std::filesystem::remove(vorn_);
  WriteBytes(csv_, "h\na,1,Original,no,1,Monitor,1\nnot a row\n");
  EXPECT_FALSE(ImportCsvToPlaylist(csv_.c_str(), vorn_.c_str(), &diagnostic_));
  EXPECT_FALSE(Exists(vorn_));
}

// What the reading did with lines it did not take as written is said in
// notes, in the order of their lines, before the failure; an empty input
// fails.
TEST_F(ImportTest, NotesComeBeforeTheFailure) {
  const std::string row = "b,1,Original,no,1,Monitor,1\n";
  const std::string empty =
      "is empty; nothing was saved (a file holding only the header line makes an empty playlist)";
  const struct {
    std::string what;
    std::string text;
    bool imported;
    std::vector<std::string> lines;  // each after "trelmox: <csv>: "
  } cases[] = {
      {"our header alone", kHeader, true, {}},
      {"empty", "", false, {empty}},
      {"blank lines", "\r\n\t\n", false, {empty}},
      {"a byte-order mark alone", "\xEF\xBB\xBF", false, {empty}},
      {"another header and an unknown word", "0,1,2,3,4,5,6\na,1,Fullscreen,no,1,Monitor,1\n" + row + "x\n" + row,
       false,
       {R"(line 1 was taken as a header and skipped: "0,1,2,3,4,5,6")",
        R"(line 2: Size "Fullscreen" is not a size; stored as Maximized)",
        R"(line 4: the line ends after the File field "x"; nothing was saved)"}},
      {"a header and nothing else", "Path\n\n", false,
       {R"(line 1 was taken as a header and skipped: "Path"; no entry follows it, so nothing was saved)"}},
      {"a header, then a stop", "Path\n\nx\n", false,
       {R"(line 1 was taken as a header and skipped: "Path")",
        R"(line 3: the line ends after the File field "x"; nothing was saved)"}},
      {"a name that is not UTF-8", std::string(kHeader) + "/v/Caf\xE9.mp4,1,Original,no,1,Monitor,1\n" + row, true,
       {R"(line 2: File "/v/Caf\xE9.mp4" is not UTF-8; its bytes were kept as they are (save the file as UTF-8))"}},
      {"notes in the order of their lines, with their counts",
       std::string(kHeader) + "/v/Caf\xE9.mp4,1,Original,no,1,Monitor,1\nb,1,Full,no,1,Monitor,1\n" +
           "/v/N\xE9" "e.mp4,1,Original,no,1,Monitor,1\n",
       true,
       {R"(line 2: File "/v/Caf\xE9.mp4" is not UTF-8; its bytes were kept as they are (save the file as UTF-8;)"
        " 2 lines like this)",
        R"(line 3: Size "Full" is not a size; stored as Maximized)"}},
      // U+1F480 is D83D DC80 in UTF-16: a unit that is also an escape's.
      {"a character whose second unit looks like a kept byte",
       std::string(kHeader) + "/v/\xF0\x9F\x92\x80.mp4,1,Original,no,1,Monitor,1\n" + row, true, {}},
  };
  for (const auto& c : cases) {
    WriteBytes(vorn_, "old playlist");
    WriteBytes(csv_, c.text);
    Diagnostic diagnostic;
    EXPECT_EQ(ImportCsvToPlaylist(csv_.c_str(), vorn_.c_str(), &diagnostic), c.imported) << c.what;
    std::string expected;
    for (const std::string& line : c.lines) expected += "trelmox: " + csv_ + ": " + line + "\n";
    EXPECT_EQ(diagnostic.Lines(), expected) << c.what;
    if (!c.imported) {
      EXPECT_EQ(ReadBytes(vorn_), "old playlist") << c.what;
    }
  }
  // A header alone whose playlist cannot be saved says only that.
  WriteBytes(csv_, kHeader);
  ScopedFaultStore fault(StoreFaults{.save = true});
  Diagnostic diagnostic;
  EXPECT_FALSE(ImportCsvToPlaylist(csv_.c_str(), vorn_.c_str(), &diagnostic));
  EXPECT_EQ(diagnostic.Lines(), "trelmox: " + vorn_ + ": cannot be saved\n");
}

// What other programs write: every field may be quoted, quotes inside
// doubled. Twelve entries of a spreadsheet that quotes its text cells all
// arrive, with their sizes and styles.
TEST_F(ImportTest, QuotedFieldsOfOtherProgramsImportWhole) {
  const char* const sizes[] = {"Maximized", "Full Screen", "3/4 Screen", "1/2 Screen",
                               "1/4 Screen", "Original", "Double Original"};
  std::string text = "\"File\",\"Loops\",\"Size\",\"Bounce\",\"Volume %\",\"Style\",\"Speed\"\r\n";
  std::vector<TestEntry> expected;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "clip \"" + std::to_string(i) + "\", take 1.mp4";
    std::string quotedName;
    for (const char ch : name) quotedName += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    const bool desktop = i % 2 == 1;
    text += "\"" + quotedName + "\",\"" + std::to_string(i + 1) + "\",\"" + sizes[i % 7] + "\",\"" +
            (i % 3 == 0 ? "yes" : "no") + "\",\"80\",\"" + (desktop ? "Desktop" : "Monitor") +
            "\",\"1.5\"\r\n";
    PlaylistItem item{};
    SetItemSize(static_cast<RowSize>(i % 7), &item);
    expected.push_back({.name = name, .loops = i + 1, .volume = 80, .scale = item.scale,
                        .speed = 1.5f, .screenRelative = item.screenRelative,
                        .keepAspect = item.keepAspect,
                        .bounce = static_cast<std::uint8_t>(i % 3 == 0 ? 1 : 0),
                        .monitorStyle = static_cast<std::uint8_t>(desktop ? 0 : 1)});
  }
  EXPECT_EQ(Import(text), expected);
  EXPECT_EQ(diagnostic_.Line(), "");
}

// Our own export reads back whole: names with quotes, commas, blanks, and
// long multi-byte names (90 Japanese letters are 270 bytes).
TEST_F(ImportTest, AnExportReadsBackWhole) {
  std::string japanese;
  for (int i = 0; i < 90; ++i) japanese += "\xE6\x98\xA0";  // 映
  const std::vector<TestEntry> entries = {
      {.name = R"(say "hi", "bye".avi)"},
      {.name = "\""},
      {.name = "\"\"", .loops = 7, .scale = 0.5f, .bounce = 1, .monitorStyle = 0},
      {.name = " lead and trail "},
      {.name = "/v/" + japanese + ".mp4", .speed = 1.25f},
      {.name = std::string(950, 'n')},
      {.name = "tab\there\rcr"},
      {.name = "last"},
  };
  const std::string vorn = dir_.File("in.vorn");
  const std::string csv = dir_.File("trip.csv");
  SavePlaylist(vorn, entries);
  ASSERT_TRUE(ExportPlaylistToCsv(vorn.c_str(), csv.c_str(), &diagnostic_));
  ASSERT_TRUE(ImportCsvToPlaylist(csv.c_str(), vorn_.c_str(), &diagnostic_));
  EXPECT_EQ(LoadPlaylist(vorn_), entries);
  EXPECT_EQ(diagnostic_.Line(), "");
}

// Files that other programs write lose no entry: lone CRs for line ends,
// no header line, a UTF-8 byte-order mark (whose names are UTF-8 whatever
// the system's code page).
TEST_F(ImportTest, LineEndsHeadersAndByteOrderMarksOfOtherPrograms) {
  const std::vector<std::string> awkward = {"C:\\Users\\Jos\xC3\xA9\\f\xC3\xAAte.mp4",
                                            "/v/\xE5\x8B\x95\xE7\x94\xBB \xF0\x9F\x8E\xAC.mkv", "plain.avi"};
  std::string withMark = "\xEF\xBB\xBF" + std::string(kHeader);
  for (const std::string& name : awkward) withMark += "\"" + name + "\",1,Original,no,100,Monitor,1.00\r\n";
  std::string crOnly = "File,Loops,Size,Bounce,Volume %,Style,Speed,\r";
  std::vector<std::string> twenty;
  for (int i = 0; i < 20; ++i) {
    twenty.push_back("/v/clip " + std::to_string(i) + ".mp4");
    crOnly += "\"" + twenty.back() + "\",1,Maximized,no,100,Monitor,1.00\r";
  }
  ASSERT_GT(crOnly.size(), 1000u);
  const struct {
    std::string what;
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"a byte-order mark", withMark, awkward},
      {"a byte-order mark, no header", withMark.substr(0, 3) + withMark.substr(3 + std::size(kHeader) - 1),
       awkward},
      {"lone CRs", crOnly, twenty},
      {"no header", "\"/v/a.mp4\",1,Maximized,no,100,Monitor,1.00\r\n\"/v/b.mp4\",1,Maximized,no,100,Monitor,1.00\r\n",
       {"/v/a.mp4", "/v/b.mp4"}},
  };
  for (const auto& c : cases) {
    Diagnostic diagnostic;
    WriteBytes(csv_, c.text);
    EXPECT_TRUE(ImportCsvToPlaylist(csv_.c_str(), vorn_.c_str(), &diagnostic)) << c.what;
    std::vector<std::string> names;
    for (const TestEntry& e : LoadPlaylist(vorn_)) names.push_back(e.name);
    EXPECT_EQ(names, c.names) << c.what;
    EXPECT_EQ(diagnostic.Line(), "") << c.what;
  }
}

TEST_F(ImportTest, AFailedAddLeavesTheDestinationUntouched) {
  WriteBytes(vorn_, "old playlist");
  WriteBytes(csv_, "h\na,1,Original,no,1,Monitor,1\nb,1,Original,no,1,Monitor,1\n");
  for (int failing : {0, 1}) {
    ScopedFaultStore fault(StoreFaults{.addItemAt = failing});
    EXPECT_FALSE(ImportCsvToPlaylist(csv_.c_str(), vorn_.c_str(), &diagnostic_));
  }
  {
    ScopedFaultStore fault(StoreFaults{.save = true});
    EXPECT_FALSE(ImportCsvToPlaylist(csv_.c_str(), vorn_.c_str(), &diagnostic_));
  }
  {
    ScopedFaultStore fault(StoreFaults{.create = true});
    EXPECT_FALSE(ImportCsvToPlaylist(csv_.c_str(), vorn_.c_str(), &diagnostic_));
  }
  {
    // An early stop fails before the save is tried.
    WriteBytes(csv_, "h\na,1,Original,no,1,Monitor,1\nnot a row\n");
    ScopedFaultStore fault(StoreFaults{.save = true});
    Diagnostic diagnostic;
    EXPECT_FALSE(ImportCsvToPlaylist(csv_.c_str(), vorn_.c_str(), &diagnostic));
    EXPECT_EQ(diagnostic.Line(),
              "trelmox: " + csv_ + ": line 3: the line ends after the File field \"not a row\"; nothing was saved\n");
  }
  EXPECT_EQ(ReadBytes(vorn_), "old playlist");
}

TEST_F(ImportTest, UnreadableSourcesAndUnwritableDestinationsFail) {
  WriteBytes(csv_, "h\na,1,Original,no,1,Monitor,1\n");
  EXPECT_FALSE(ImportCsvToPlaylist(dir_.File("missing.csv").c_str(), vorn_.c_str(), &diagnostic_));
  EXPECT_FALSE(ImportCsvToPlaylist(dir_.path().c_str(), vorn_.c_str(), &diagnostic_));
  EXPECT_FALSE(Exists(vorn_));
  EXPECT_FALSE(ImportCsvToPlaylist(csv_.c_str(), dir_.File("missing/out.vorn").c_str(), &diagnostic_));
  EXPECT_FALSE(ImportCsvToPlaylist(csv_.c_str(), dir_.path().c_str(), &diagnostic_));
}

TEST_F(ImportTest, LongDestinationPathsWork) {
  // A destination path longer than 259 characters, in nested folders.
  std::string folder = dir_.path();
  for (int i = 0; i < 4; ++i) {
    // Appended in two steps: GCC 12 at -O3 warns, wrongly, of an overlapping
    // copy inside operator+(const char*, std::string&&).
    folder += '/';
    folder.append(90, static_cast<char>('a' + i));
    ASSERT_TRUE(std::filesystem::create_directory(folder));
  }
  const std::string destination = folder + "/list.vorn";
  ASSERT_GT(destination.size(), 300u);
  WriteBytes(csv_, "h\na,1,Original,no,1,Monitor,1\n");
  ASSERT_TRUE(ImportCsvToPlaylist(csv_.c_str(), destination.c_str(), &diagnostic_));
  EXPECT_EQ(LoadPlaylist(destination).size(), 1u);
}

}  // namespace
}  // namespace trelmox
