#include "convert/export.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "convert/fault_store.h"
#include "support/playlist_files.h"
#include "playlist/store_results.h"
#include "playlist/vorn_store.h"
#include "support/temp_dir.h"

namespace trelmox {
namespace {

using testing::LoadPlaylist;
using testing::ReadBytes;
using testing::SavePlaylist;
using testing::ScopedFaultStore;
using testing::StoreFaults;
using testing::TempDir;
using testing::TestEntry;
using testing::WriteBytes;

constexpr char kHeader[] = "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n";

// COM was left uninitialised by the last conversion when entering it now is a
// first entry (S_OK) rather than a nested one (S_FALSE).
bool ComIsUninitialised() {
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (SUCCEEDED(hr)) CoUninitialize();
  return hr == S_OK;
}

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterVornStore(); }
  void TearDown() override {
    EXPECT_EQ(ScopedFaultStore::LiveInstances(), 0) << "a store was not released";
    EXPECT_TRUE(ComIsUninitialised());
  }
  TempDir dir_;
  Diagnostic diagnostic_;  // what the conversions report; the first report stands
};

TEST_F(ExportTest, WritesHeaderAndOneRowPerEntryByteForByte) {
  const std::string vorn = dir_.File("list.vorn");
  const std::string csv = dir_.File("list.csv");
  std::vector<TestEntry> entries(7);
  entries[0] = {.name = "C:\\v\\a.avi", .loops = 3, .volume = 80, .scale = 0.5f, .speed = 1.0f,
                .bounce = 1, .monitorStyle = 0};
  entries[1] = {.name = "/films/Été, 1999.mkv", .loops = -1, .volume = 0, .scale = 1.0f,
                .speed = 0.125f, .keepAspect = 0};
  entries[2] = {.name = "odd scale.avi", .loops = 0, .volume = -5, .scale = 1.5f,
                .speed = -2.0f, .bounce = 255, .monitorStyle = 9, .reservedFill = 0xAB};
  entries[3] = {.name = "next.avi", .loops = 10000, .volume = 250, .scale = 2.0f,
                .speed = 2.675f, .screenRelative = 0};
  entries[4] = {.name = "q.avi", .loops = 9999, .scale = 0.25f, .speed = 0.625f};
  entries[5] = {.name = "nan.avi", .loops = -7, .scale = std::nanf(""), .speed = 10.0f};
  entries[6] = {.name = "o.avi", .scale = 1.0f, .speed = 0.0f, .screenRelative = 0};
  SavePlaylist(vorn, entries);

  ASSERT_TRUE(ExportPlaylistToCsv(vorn.c_str(), csv.c_str(), &diagnostic_));
  EXPECT_EQ(ReadBytes(csv), std::string(kHeader) +
                                "\"C:\\v\\a.avi\",3,1/2 Screen,yes,80,Desktop,1.00\r\n"
                                "\"/films/Été, 1999.mkv\",9999,Full Screen,no,0,Monitor,0.13\r\n"
                                "\"odd scale.avi\",1,unknown,yes,-5,Monitor,-2.00\r\n"
                                "\"next.avi\",9999,Double Original,no,250,Monitor,2.67\r\n"
                                "\"q.avi\",9999,1/4 Screen,no,100,Monitor,0.63\r\n"
                                "\"nan.avi\",1,unknown,no,100,Monitor,10.00\r\n"
                                "\"o.avi\",1,Original,no,100,Monitor,0.00\r\n");
}

TEST_F(ExportTest, EmptyPlaylistGivesTheHeaderAlone) {
  const std::string vorn = dir_.File("empty.vorn");
  const std::string csv = dir_.File("empty.csv");
  SavePlaylist(vorn, {});
  ASSERT_TRUE(ExportPlaylistToCsv(vorn.c_str(), csv.c_str(), &diagnostic_));
  EXPECT_EQ(ReadBytes(csv), kHeader);
}

TEST_F(ExportTest, NamesAreWrittenWholeWithTheirQuotesDoubled) {
  const std::string vorn = dir_.File("names.vorn");
  const std::string csv = dir_.File("names.csv");
  const std::string longName = "/" + std::string(960, 'n') + ".avi";
  SavePlaylist(vorn, {{.name = longName}, {.name = R"(a "b", c.avi)"}});
  ASSERT_TRUE(ExportPlaylistToCsv(vorn.c_str(), csv.c_str(), &diagnostic_));
  EXPECT_EQ(ReadBytes(csv), std::string(kHeader) + "\"" + longName +
                                "\",1,Maximized,no,100,Monitor,1.00\r\n"
                                "\"a \"\"b\"\", c.avi\",1,Maximized,no,100,Monitor,1.00\r\n");
}

// An entry the text cannot hold so that it reads back fails the export with
// its number, its name (control characters escaped) and the reason.
TEST_F(ExportTest, EntriesThatCannotReadBackFailTheExportAndAreNamed) {
  const std::string vorn = dir_.File("list.vorn");
  const std::string csv = dir_.File("list.csv");
  const std::string quotes(490, '"');
  const struct {
    std::string name;
    std::string message;  // after "entry 2"
  } cases[] = {
      {"", R"( "": the name is empty)"},
      {"two\nlines.avi", R"( "two\nlines.avi": the name holds a line feed)"},
      {"a\x1A\x01.avi",
       R"( "a\x1A\x01.avi": the name holds the byte 0x1A, which ends the text on reading)"},
      // A long name is cut to about 60 characters, with its full length.
      {std::string(999, 'n'), " \"" + std::string(38, 'n') + "..." + std::string(19, 'n') +
                                  "\" (999 bytes): its line would be 1033 bytes long, and a line holds at most 999"},
      // A quote is shown escaped, two characters of the cut's room.
      {quotes, [] {
         std::string shown = " \"";
         for (int i = 0; i < 19; ++i) shown += "\\\"";
         shown += "...";
         for (int i = 0; i < 9; ++i) shown += "\\\"";
         return shown;
       }() +
                   "\" (490 bytes): its line would be 1014 bytes long, and a line holds at most 999"},
      // A name of more units than a line has bytes is refused from its length.
      {std::string(1000, 'n'),
       ": its name is 1000 UTF-16 units long, and a line holds at most 999 bytes"},
  };
  for (const auto& c : cases) {
    SavePlaylist(vorn, {{.name = "first.avi"}, {.name = c.name}, {.name = "third.avi"}});
    Diagnostic diagnostic;
    EXPECT_FALSE(ExportPlaylistToCsv(vorn.c_str(), csv.c_str(), &diagnostic)) << c.message;
    EXPECT_EQ(diagnostic.Line(), "trelmox: " + csv + ": entry 2" + c.message + "\n");
  }
}

#ifndef _WIN32
// Everything written to the FIFO at `path` while `write` runs: the FIFO is
// open for reading throughout (without waiting for a writer), and the text
// is small enough to wait in the pipe.
std::string ReadFifoAround(const std::string& path, const std::function<void()>& write) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  EXPECT_GE(fd, 0);
  write();
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return bytes;
}

// A FIFO keeps each byte as it comes: an entry that cannot be a line is
// found before the first byte, and a good playlist arrives whole, once,
// after that check went through it, whether the store goes back to the
// first entry through its walk or by loading the file again.
TEST_F(ExportTest, AFifoTakesTheWholeTextOrNothing) {
  const std::string fifo = dir_.File("out.csv");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string good = dir_.File("good.vorn");
  const std::string bad = dir_.File("bad.vorn");
  SavePlaylist(good, {{.name = "a.avi"}, {.name = "b.avi"}});
  SavePlaylist(bad, {{.name = "a.avi"}, {.name = "two\nlines.avi"}});
  const std::string text =
      std::string(kHeader) + "\"a.avi\",1,Maximized,no,100,Monitor,1.00\r\n"
                             "\"b.avi\",1,Maximized,no,100,Monitor,1.00\r\n";
  for (const bool walks : {true, false}) {
    SCOPED_TRACE(walks ? "the store's walk" : "a store without it");
    std::optional<ScopedFaultStore> withoutWalk;
    if (!walks) withoutWalk.emplace(StoreFaults{});
    Diagnostic wrote;
    EXPECT_EQ(ReadFifoAround(fifo, [&] { EXPECT_TRUE(ExportPlaylistToCsv(good.c_str(), fifo.c_str(), &wrote)); }),
              text);
    EXPECT_EQ(wrote.Line(), "");
    Diagnostic refused;
    EXPECT_EQ(ReadFifoAround(fifo, [&] { EXPECT_FALSE(ExportPlaylistToCsv(bad.c_str(), fifo.c_str(), &refused)); }),
              "");
    EXPECT_EQ(refused.Line(),
              "trelmox: " + fifo + R"(: entry 2 "two\nlines.avi": the name holds a line feed)" + "\n");
  }
}
#endif

// However long the name, the refusal is one short line that gives its
// length, and the name is never read.
TEST_F(ExportTest, ARefusedHugeNameKeepsTheMessageShort) {
  const std::string vorn = dir_.File("huge.vorn");
  const std::string csv = dir_.File("huge.csv");
  const std::string huge(std::size_t{32} << 20, 'a');
  SavePlaylist(vorn, {{.name = "a.avi"}, {.name = huge}});
  Diagnostic diagnostic;
  EXPECT_FALSE(ExportPlaylistToCsv(vorn.c_str(), csv.c_str(), &diagnostic));
  EXPECT_EQ(diagnostic.Line(), "trelmox: " + csv +
                                   ": entry 2: its name is 33554432 UTF-16 units long, and a line "
                                   "holds at most 999 bytes\n");
}

// The path is shown as input is: escaped, and cut around "..." when long.
TEST(DiagnosticTest, TheLineStaysOneShortLineWhateverThePath) {
  Diagnostic diagnostic;
  diagnostic.Report("/a\n" + std::string(5000, 'd') + "/list.csv", "cannot be read");
  diagnostic.Report("/later.csv", "what follows from the first");
  const std::string line = diagnostic.Line();
  EXPECT_EQ(line, "trelmox: /a\\n" + std::string(100, 'd') + "..." + std::string(44, 'd') +
                      "/list.csv: cannot be read\n");
  EXPECT_EQ(diagnostic.Path(), "/a\n" + std::string(5000, 'd') + "/list.csv") << "the path itself is kept whole";
}

TEST_F(ExportTest, FailuresBeforeOpeningLeaveTheDestinationUntouched) {
  const std::string vorn = dir_.File("list.vorn");
  const std::string csv = dir_.File("list.csv");
  SavePlaylist(vorn, {{.name = "a.avi"}});
  WriteBytes(csv, "old bytes\n");
  WriteBytes(dir_.File("junk.vorn"), "not a playlist");

  // Each says why, in the system's words or the tool's.
  const struct {
    std::string source;
    const char* reason;
  } sources[] = {
#ifndef _WIN32
      {dir_.File("missing.vorn"), "No such file or directory"},
      {dir_.path(), "Is a directory"},
#endif
      {dir_.File("junk.vorn"), "is not a playlist file"},
  };
  for (const auto& c : sources) {
    Diagnostic diagnostic;
    EXPECT_FALSE(ExportPlaylistToCsv(c.source.c_str(), csv.c_str(), &diagnostic));
    EXPECT_EQ(diagnostic.Line(), "trelmox: " + c.source + ": " + c.reason + "\n");
  }
  for (const StoreFaults& faults : {StoreFaults{.create = true}, StoreFaults{.load = true}}) {
    ScopedFaultStore fault(faults);
    EXPECT_FALSE(ExportPlaylistToCsv(vorn.c_str(), csv.c_str(), &diagnostic_));
  }
  EXPECT_EQ(ReadBytes(csv), "old bytes\n");
}

// A failing store call fails the export with the store's own reason when it
// gives one, and the step's words when it does not.
TEST_F(ExportTest, FailingStoreCallsFailTheExportWithTheirReason) {
  const std::string vorn = dir_.File("list.vorn");
  const std::string csv = dir_.File("out.csv");
  SavePlaylist(vorn, {{.name = "a.avi"}, {.name = "b.avi"}});
  WriteBytes(csv, "old bytes\n");
  const struct {
    StoreFaults faults;
    const char* reason;
  } cases[] = {
      {{.getCount = true}, "the entries cannot be counted"},
      {{.getCount = true, .failWith = E_OUTOFMEMORY}, "out of memory"},
      {{.getCurrentItem = true}, "an entry cannot be read"},
      {{.getCurrentItem = true, .failWith = store_result::kChangedWhileRead},
       "changed while it was being read"},
      {{.moveNext = true}, "an entry cannot be read"},
      {{.moveNext = true, .failWith = E_OUTOFMEMORY}, "out of memory"},
  };
  for (const auto& c : cases) {
    ScopedFaultStore fault(c.faults);
    Diagnostic diagnostic;
    EXPECT_FALSE(ExportPlaylistToCsv(vorn.c_str(), csv.c_str(), &diagnostic));
    EXPECT_EQ(diagnostic.Line(), "trelmox: " + vorn + ": " + c.reason + "\n");
  }
}

// A damaged playlist says where the damage is, in entries, and the words of
// its kind.
TEST_F(ExportTest, ADamagedPlaylistSaysWhereItIsDamaged) {
  const std::string good = dir_.File("good.vorn");
  SavePlaylist(good, {{.name = "a.avi"}, {.name = "b.avi"}, {.name = "c.avi"}});
  const std::string bytes = ReadBytes(good);
  const std::size_t secondName = 16 + 110 + 100;  // header, entry "a.avi", b's fixed part
  std::string nul = bytes;
  nul[secondName + 2] = 0;
  nul[secondName + 3] = 0;
  std::string counted = bytes;
  counted[12] = 4;
  std::string flipped = bytes;
  flipped[secondName + 4] ^= 1;
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"cut in the second name", bytes.substr(0, secondName + 3),
       "is cut short: entry 2 of 3 runs past the end of the file"},
      {"count one over", counted, "is cut short: entry 4 of 4 runs past the end of the file"},
      // The last four bytes are taken for the checksum: the last entry ends
      // past them.
      {"checksum cut", bytes.substr(0, bytes.size() - 2),
       "is cut short: entry 3 of 3 runs past the end of the file"},
      {"NUL in the second name", nul,
       "is damaged: the name of entry 2 of 3 holds a NUL character"},
      {"a byte more", bytes + "x", "is damaged: bytes follow its last entry"},
      // Found only once every row was written: the new text goes all the same.
      {"a changed byte", flipped, "is damaged: checksum mismatch"},
  };
  for (const auto& c : cases) {
    const std::string vorn = dir_.File("bad.vorn");
    WriteBytes(vorn, c.bytes);
    Diagnostic diagnostic;
    EXPECT_FALSE(ExportPlaylistToCsv(vorn.c_str(), dir_.File("out.csv").c_str(), &diagnostic));
    EXPECT_EQ(diagnostic.Line(), "trelmox: " + vorn + ": " + c.reason + "\n") << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out.csv"))) << c.what;
  }
}

// A playlist file whose bytes change between the load's check and the
// reading of its entries fails the export, and the text file stays as it was.
TEST_F(ExportTest, APlaylistChangedWhileReadFailsAndLeavesTheDestination) {
#ifdef _WIN32
  GTEST_SKIP() << "a reader's share mode keeps every writer out: the file cannot change";
#endif
  const std::string vorn = dir_.File("list.vorn");
  const std::string csv = dir_.File("list.csv");
  SavePlaylist(vorn, {{.name = "a.avi"}, {.name = "b.avi"}});
  WriteBytes(csv, "old bytes\n");
  ScopedFaultStore fault(StoreFaults{.changeAfterLoad = true});
  EXPECT_FALSE(ExportPlaylistToCsv(vorn.c_str(), csv.c_str(), &diagnostic_));
  EXPECT_EQ(diagnostic_.Line(), "trelmox: " + vorn + ": changed while it was being read\n");
  EXPECT_EQ(ReadBytes(csv), "old bytes\n");
}

TEST_F(ExportTest, UnwritableDestinationsFail) {
  const std::string vorn = dir_.File("list.vorn");
  SavePlaylist(vorn, {{.name = "a.avi"}});
  EXPECT_FALSE(ExportPlaylistToCsv(vorn.c_str(), dir_.File("missing/out.csv").c_str(), &diagnostic_));
  EXPECT_FALSE(ExportPlaylistToCsv(vorn.c_str(), dir_.path().c_str(), &diagnostic_));
  // A full disk: the write error must not be reported as success.
  EXPECT_FALSE(ExportPlaylistToCsv(vorn.c_str(), "/dev/full", &diagnostic_));
}

TEST_F(ExportTest, NamesSurviveTheTripThroughTheTextSide) {
  // Bytes that are not UTF-8 still make a name that is written back unchanged.
  const std::string vorn = dir_.File("bytes.vorn");
  const std::string csv = dir_.File("bytes.csv");
  const std::string name = "caf\xE9 \xFF\xC3.avi";
  SavePlaylist(vorn, {{.name = name}});
  ASSERT_EQ(LoadPlaylist(vorn)[0].name, name);
  ASSERT_TRUE(ExportPlaylistToCsv(vorn.c_str(), csv.c_str(), &diagnostic_));
  EXPECT_EQ(ReadBytes(csv),
            std::string(kHeader) + "\"" + name + "\",1,Maximized,no,100,Monitor,1.00\r\n");
}

}  // namespace
}  // namespace trelmox
