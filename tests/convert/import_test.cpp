#include "convert/import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/export.h"
#include "convert/fault_store.h"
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
      {"a,1,Maximized,no,-40,Monitor,1,extra", "\"a\",1,Maximized,no,-40,Monitor,1.00"},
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

TEST_F(ImportTest, ReadingStopsAtTheFirstLineThatIsNotARow) {
  struct Case {
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"", {}},
      {"File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n", {}},
      // The first line is discarded even when it is a row.
      {"a,1,Original,no,1,Monitor,1\nb,1,Original,no,1,Monitor,1\n", {"b"}},
      // A blank first line stops at the same line feed on the next read.
      {"\nb,1,Original,no,1,Monitor,1\n", {}},
      {std::string("\0x\n", 3) + "b,1,Original,no,1,Monitor,1\n", {}},
      {"h\na,1,Original,no,1,Monitor,1\n\nc,1,Original,no,1,Monitor,1\n", {"a"}},
      {"h\na,1,Original,no,1,Monitor,1\nb,1 ,Original,no,1,Monitor,1\nc,1,Original,no,1,Monitor,1\n",
       {"a"}},
      // A last line without a line feed is a row; 0x1A ends the input.
      {"h\r\na,1,Original,no,1,Monitor,1\r\nb,1,Original,no,1,Monitor,1", {"a", "b"}},
      {"h\na,1,Original,no,1,Monitor,1\n\x1A" "b,1,Original,no,1,Monitor,1\n", {"a"}},
      // Only the first 1,000 characters of a long first line are discarded.
      {std::string(1000, 'x') + std::string(172, 'y') + ",1,Original,no,1,Monitor,1\n" +
           "c,1,Original,no,1,Monitor,1\n",
       {std::string(172, 'y'), "c"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const TestEntry& e : Import(c.text)) names.push_back(e.name);
    EXPECT_EQ(names, c.names) << c.text.substr(0, 60);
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
    folder += "/" + std::string(90, static_cast<char>('a' + i));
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
