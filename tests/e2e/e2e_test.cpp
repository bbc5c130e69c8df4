// The tool as a person runs it: the built executable, in a fresh folder, with
// relative paths, its output and exit status checked, and the files it leaves
// behind compared byte for byte.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>
#include <string>
#include <vector>

#include "e2e/expect_failure.h"
#include "e2e/run_tool.h"
#include "support/playlist_files.h"
#include "support/temp_dir.h"

namespace trelmox::testing {
namespace {

constexpr char kHeader[] = "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n";
constexpr char kUsage[] =
    "Usage: Trelmox <srcfile> <destfile>\n"
    "src and dest file need to be of different types. One needs to be .vorn, the other .csv\n";
constexpr char kSameType[] = "Invalid arguments: source and destination have the same type.\n";

// A small playlist as the host would hold it, and the text an export gives.
std::vector<TestEntry> SmallPlaylist() {
  std::vector<TestEntry> entries(3);
  entries[0] = {.name = "C:\\v\\a.avi", .loops = 3, .volume = 80, .scale = 0.5f,
                .bounce = 1, .monitorStyle = 0};
  entries[1] = {.name = "clips/b, take 2.mp4", .loops = -1, .scale = 1.0f, .speed = 0.125f,
                .keepAspect = 0};
  entries[2] = {.name = "c.mkv", .loops = 0, .volume = 0, .scale = 2.0f, .speed = 2.5f,
                .screenRelative = 0};
  return entries;
}
// SmallPlaylist as an import of its text gives it back: loops clamped, the
// speed rounded to two decimals.
std::vector<TestEntry> SmallPlaylistAsImported() {
  std::vector<TestEntry> entries = SmallPlaylist();
  entries[1].loops = 9999;
  entries[1].speed = 0.13f;
  entries[2].loops = 1;
  return entries;
}

constexpr char kSmallCsv[] =
    "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n"
    "\"C:\\v\\a.avi\",3,1/2 Screen,yes,80,Desktop,1.00\r\n"
    "\"clips/b, take 2.mp4\",9999,Full Screen,no,100,Monitor,0.13\r\n"
    "\"c.mkv\",1,Double Original,no,0,Monitor,2.50\r\n";

class EndToEnd : public ::testing::Test {
 protected:
  ToolRun Run(const std::vector<std::string>& args, RunOptions options = {}) {
    options.folder = dir_.path();
    return RunTool(args, options);
  }

  // Runs a conversion that must fail: status 1, nothing on standard output
  // and one line on standard error naming the path at fault and the reason.
  void ExpectFailure(const std::vector<std::string>& args, const std::string& path,
                     const Reason& reason, RunOptions options = {}) {
    ExpectFailed(Run(args, options), path, reason);
  }

  std::string Path(const std::string& name) const { return dir_.File(name); }

  // The names in the folder, so a test can see that nothing was created.
  std::vector<std::string> Listing() const { return testing::Listing(dir_.path()); }

  TempDir dir_;
};

TEST_F(EndToEnd, ExportsAPlaylistToText) {
  SavePlaylist(Path("list.vorn"), SmallPlaylist());
  const ToolRun run = Run({"list.vorn", "list.csv"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadBytes(Path("list.csv")), kSmallCsv);
}

TEST_F(EndToEnd, ImportsTextAndExportsItBackUnchanged) {
  WriteBytes(Path("in.csv"), kSmallCsv);
  ASSERT_EQ(Run({"in.csv", "list.vorn"}).status, 0);
  ASSERT_EQ(Run({"list.vorn", "out.csv"}).status, 0);
  EXPECT_EQ(ReadBytes(Path("out.csv")), kSmallCsv);
}

TEST_F(EndToEnd, TheExampleRoundTripsByteForByte) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "the example's names are UTF-8, which is not the Windows ANSI code page";
  }
  const std::string example = ReadBytes(TRELMOX_EXAMPLES_DIR "/playlist.csv");
  WriteBytes(Path("playlist.csv"), example);
  ASSERT_EQ(Run({"playlist.csv", "playlist.vorn"}).status, 0);
  EXPECT_EQ(LoadPlaylist(Path("playlist.vorn")).size(), 12u);
  ASSERT_EQ(Run({"playlist.vorn", "again.csv"}).status, 0);
  EXPECT_EQ(ReadBytes(Path("again.csv")), example);
}

// Names with every byte from 0x80 to 0xFF: letters of the Windows ANSI code
// page there; on Linux bytes that are not UTF-8, carried through the playlist
// as escapes. Either way they come back unchanged.
TEST_F(EndToEnd, NamesWithBytesAboveAsciiRoundTrip) {
  std::string csv = kHeader;
  for (int high = 0x80; high <= 0xFF; high += 0x10) {
    std::string name = "clips/";
    for (int b = high; b < high + 0x10; ++b) name += static_cast<char>(b);
    csv += "\"" + name + ".avi\",1,Original,no,100,Monitor,1.00\r\n";
  }
  WriteBytes(Path("in.csv"), csv);
  ASSERT_EQ(Run({"in.csv", "list.vorn"}).status, 0);
  ASSERT_EQ(Run({"list.vorn", "out.csv"}).status, 0);
  EXPECT_EQ(ReadBytes(Path("out.csv")), csv);
}

// Every name comes out as it is. On Windows a playlist whose names the ANSI
// code page (1252 here) holds is written in it, byte for byte as always; one
// with any other name is written whole as UTF-8 after a byte-order mark, since
// the code page would turn "\u52D5" into "?" and "\u0101" into "a". Linux's
// ANSI code page is UTF-8: its text never carries a mark.
TEST_F(EndToEnd, TheExportWritesEveryNameAsItIs) {
  const bool windows = TestingWindowsBuild();
  const std::string cafe = "C:\\v\\caf\xC3\xA9 \xE2\x82\xAC.avi";  // UTF-8
  const std::string cafeIn1252 = "C:\\v\\caf\xE9 \x80.avi";
  const std::string movie = "\xE5\x8B\x95\xE7\x94\xBB \xF0\x9F\x8E\xAC.mp4";
  const std::string macron = "\xC4\x81.avi";
  const struct {
    const char* label;
    std::vector<std::string> names;
    std::vector<std::string> written;  // the names' bytes in the text
    bool marked;                       // a byte-order mark before the header
  } cases[] = {
      {"letters of the code page", {cafe, "plain.avi"},
       {windows ? cafeIn1252 : cafe, "plain.avi"}, false},
      {"Japanese and an emoji after them", {cafe, movie}, {cafe, movie}, windows},
      {"a letter with a best fit", {"plain.avi", macron}, {"plain.avi", macron}, windows},
  };
  for (const auto& c : cases) {
    std::vector<TestEntry> entries;
    std::string expected = c.marked ? "\xEF\xBB\xBF" : "";
    expected += kHeader;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      entries.push_back({.name = c.names[i]});
      expected += "\"" + c.written[i] + "\",1,Maximized,no,100,Monitor,1.00\r\n";
    }
    SavePlaylist(Path("list.vorn"), entries);
    const ToolRun run = Run({"list.vorn", "out.csv"});
    EXPECT_EQ(run.status, 0) << c.label;
    EXPECT_EQ(run.err, "") << c.label;
    EXPECT_EQ(ReadBytes(Path("out.csv")), expected) << c.label;
  }
}

// The Windows program creates its store from the DLL beside it, registered or
// not; without that DLL nothing converts, and the message says where it
// belongs.
TEST_F(EndToEnd, WithoutTheComponentEveryConversionFails) {
  const char* unregistered = std::getenv("TRELMOX_WINEPREFIX_UNREGISTERED");
  const char* withoutStore = std::getenv("TRELMOX_COMMAND_WITHOUT_STORE");
  if (!TestingWindowsBuild() || unregistered == nullptr || withoutStore == nullptr) {
    GTEST_SKIP() << "the Linux build carries its store inside the executable";
  }
  SavePlaylist(Path("list.vorn"), SmallPlaylist());
  WriteBytes(Path("in.csv"), kSmallCsv);
  RunOptions options;
  options.command = withoutStore;
  options.environment = {{"WINEPREFIX", unregistered}};
  // Said against the source in both directions.
  constexpr char kNoStore[] =
      "the playlist component cannot be created: trelmox-store.dll must be in the folder of "
      "trelmox.exe";
  ExpectFailure({"list.vorn", "out.csv"}, "list.vorn", kNoStore, options);
  ExpectFailure({"in.csv", "new.vorn"}, "in.csv", kNoStore, options);
  EXPECT_FALSE(Exists(Path("out.csv")));
  EXPECT_FALSE(Exists(Path("new.vorn")));
}

// With the DLL beside it, no registration is needed.
TEST_F(EndToEnd, TheStoreBesideTheProgramNeedsNoRegistration) {
  const char* unregistered = std::getenv("TRELMOX_WINEPREFIX_UNREGISTERED");
  if (!TestingWindowsBuild() || unregistered == nullptr) {
    GTEST_SKIP() << "registration is a Windows matter";
  }
  WriteBytes(Path("in.csv"), kSmallCsv);
  RunOptions options;
  options.environment = {{"WINEPREFIX", unregistered}};
  ASSERT_EQ(Run({"in.csv", "list.vorn"}, options).status, 0);
  ASSERT_EQ(Run({"list.vorn", "out.csv"}, options).status, 0);
  EXPECT_EQ(ReadBytes(Path("out.csv")), kSmallCsv);
}

TEST_F(EndToEnd, AnImportThatStopsAtALineSavesNothing) {
  WriteBytes(Path("in.csv"), std::string(kHeader) +
                                 "a.avi,1,Original,no,100,Monitor,1\n"
                                 "b.avi,x,Original,no,100,Monitor,1\n"
                                 "c.avi,1,Original,no,100,Monitor,1\n");
  const ToolRun run = Run({"in.csv", "out.vorn"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, ConsoleLines("trelmox: in.csv: line 3: Loops \"x\" is not a whole number; nothing was saved\n"));
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(Exists(Path("out.vorn")));
}

// Files other programs write lose no entry and no letter: a UTF-8 file with
// a byte-order mark keeps its names exact on every system (on Windows, not
// read in the ANSI code page), and neither lone CRs nor a missing header cost
// an entry.
TEST_F(EndToEnd, FilesOtherProgramsWriteImportWhole) {
  const std::vector<std::string> names = {"C:\\Users\\Jos\xC3\xA9\\f\xC3\xAAte.mp4",
                                          "\xE5\x8B\x95\xE7\x94\xBB \xF0\x9F\x8E\xAC.mkv"};
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"a byte-order mark",
       "\xEF\xBB\xBF" + std::string(kHeader) + "\"" + names[0] + "\",1,Original,no,100,Monitor,1.00\r\n\"" +
           names[1] + "\",1,Original,no,100,Monitor,1.00\r\n",
       names},
      {"lone CRs", "File,Loops,Size,Bounce,Volume %,Style,Speed,\ra.avi,1,Original,no,100,Monitor,1\r"
                   "b.avi,1,Original,no,100,Monitor,1\r",
       {"a.avi", "b.avi"}},
      {"no header", "a.avi,1,Original,no,100,Monitor,1\nb.avi,1,Original,no,100,Monitor,1\n", {"a.avi", "b.avi"}},
  };
  for (const auto& c : cases) {
    WriteBytes(Path("in.csv"), c.text);
    const ToolRun run = Run({"in.csv", "out.vorn"});
    ASSERT_EQ(run.status, 0) << c.what << ": " << run.err;
    EXPECT_EQ(run.err, "") << c.what;
    std::vector<std::string> imported;
    for (const TestEntry& e : LoadPlaylist(Path("out.vorn"))) imported.push_back(e.name);
    EXPECT_EQ(imported, c.names) << c.what;
  }
}

TEST_F(EndToEnd, WrongArgumentCountsPrintTheUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"a.vorn"}, {"a.vorn", "b.csv", "c.csv"}};
  for (const auto& args : cases) {
    const ToolRun run = Run(args);
    EXPECT_EQ(run.status, 1) << args.size();
    EXPECT_EQ(run.out, ConsoleLines(kUsage)) << args.size();
    EXPECT_EQ(run.err, "");
  }
  EXPECT_EQ(Listing(), std::vector<std::string>{});
}

// --help and --version answer alone, on standard output, with status 0;
// "/?" is the Windows build's spelling of --help and a path elsewhere.
TEST_F(EndToEnd, HelpAndVersionAnswerAlone) {
  const struct {
    std::vector<std::string> args;
    bool help;
  } helps[] = {{{"--help"}, true}, {{"-h"}, true}, {{"/?"}, TestingWindowsBuild()}};
  for (const auto& c : helps) {
    const ToolRun run = Run(c.args);
    if (!c.help) {
      EXPECT_EQ(run.status, 1) << c.args[0];
      EXPECT_EQ(run.out, ConsoleLines(kUsage)) << c.args[0];
      continue;
    }
    EXPECT_EQ(run.status, 0) << c.args[0];
    const std::string firstLine = ConsoleLines("Usage: trelmox <srcfile> <destfile>\n");
    EXPECT_EQ(run.out.rfind(firstLine, 0), 0u) << run.out;
    EXPECT_NE(run.out.find(TestingWindowsBuild() ? "README.txt" : "man trelmox"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "");
  }
  const ToolRun version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, ConsoleLines(std::string("trelmox ") + TRELMOX_EXPECTED_VERSION + "\n"));
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(Listing(), std::vector<std::string>{});
}

TEST_F(EndToEnd, TheExtensionsChooseTheDirection) {
  enum Expect { kExport, kImport, kSameTypeLine };
  struct Case {
    const char* source;
    const char* destination;
    Expect expect;
  } cases[] = {
      {"A.VORN", "out.txt", kExport},
      {"list.vorn", "out", kExport},
      {"list.vorn", "my.dir/list", kExport},
      {"in.csv", "B.VoRn", kImport},
      {"in.txt", "plain.vorn", kImport},
      {"a.vorn", "b.vorn", kSameTypeLine},
      {"a.csv", "b.csv", kSameTypeLine},
      {"a.csv", "b.txt", kSameTypeLine},
      {"list.vorn.bak", "out.csv", kSameTypeLine},
      {"in.csv", "list.vorn ", kSameTypeLine},
      {"my.dir/list", "out.csv", kSameTypeLine},
  };
  std::filesystem::create_directory(Path("my.dir"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " -> " + c.destination);
    std::filesystem::remove(Path(c.destination));
    if (c.expect == kExport) SavePlaylist(Path(c.source), SmallPlaylist());
    if (c.expect == kImport) WriteBytes(Path(c.source), kSmallCsv);
    const ToolRun run = Run({c.source, c.destination});
    if (c.expect == kSameTypeLine) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, ConsoleLines(kSameType));
      EXPECT_FALSE(Exists(Path(c.destination)));
    } else {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out, "");
      if (c.expect == kExport) {
        EXPECT_EQ(ReadBytes(Path(c.destination)), kSmallCsv);
      } else {
        EXPECT_EQ(LoadPlaylist(Path(c.destination)), SmallPlaylistAsImported());
      }
    }
    EXPECT_EQ(run.err, "");
  }
}

// Damaged or foreign ".vorn" sources: the export fails before it opens the
// destination, which keeps its bytes.
TEST_F(EndToEnd, AnExportOfABadPlaylistLeavesTheDestinationAlone) {
  SavePlaylist(Path("good.vorn"), SmallPlaylist());
  const std::string good = ReadBytes(Path("good.vorn"));
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "is empty, not a playlist file"},
      {"random bytes", std::string("\x8f\x01\xfe\x00\x13\x37\xc4\x9a\xde\xad\xbe\xef", 12),
       "is not a playlist file"},
      {"a CSV renamed", kSmallCsv, "is not a playlist file"},
      {"cut short", good.substr(0, good.size() - 5),
       "is cut short: entry 3 of 3 runs past the end of the file"},
      {"one byte changed", good.substr(0, 20) + static_cast<char>(good[20] ^ 0x10) + good.substr(21),
       "is damaged: checksum mismatch"},
      {"a byte too many", good + '\0', "is damaged: bytes follow its last entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(Path("bad.vorn"), c.bytes);
    WriteBytes(Path("out.csv"), "precious");
    ExpectFailure({"bad.vorn", "out.csv"}, "bad.vorn", c.reason);
    EXPECT_EQ(ReadBytes(Path("out.csv")), "precious");
  }
}

TEST_F(EndToEnd, MissingAndFolderSourcesFailAndChangeNothing) {
  std::filesystem::create_directory(Path("folder.vorn"));
  std::filesystem::create_directory(Path("folder.csv"));
  WriteBytes(Path("out.csv"), "precious");
  SavePlaylist(Path("out.vorn"), SmallPlaylist());
  const std::string oldPlaylist = ReadBytes(Path("out.vorn"));
  const std::vector<std::string> before = Listing();

  ExpectFailure({"missing.vorn", "out.csv"}, "missing.vorn", kMissingFile);
  ExpectFailure({"folder.vorn", "out.csv"}, "folder.vorn", kSourceIsAFolder);
  ExpectFailure({"missing.csv", "out.vorn"}, "missing.csv", kMissingFile);
  ExpectFailure({"folder.csv", "out.vorn"}, "folder.csv", kSourceIsAFolder);

  EXPECT_EQ(Listing(), before);
  EXPECT_EQ(ReadBytes(Path("out.csv")), "precious");
  EXPECT_EQ(ReadBytes(Path("out.vorn")), oldPlaylist);
}

TEST_F(EndToEnd, BadDestinationsFailAndCreateNothing) {
  SavePlaylist(Path("list.vorn"), SmallPlaylist());
  WriteBytes(Path("in.csv"), kSmallCsv);
  std::filesystem::create_directory(Path("folder.csv"));
  std::filesystem::create_directory(Path("folder.vorn"));
  const std::vector<std::string> before = Listing();

  ExpectFailure({"list.vorn", "folder.csv"}, "folder.csv", "is a folder");
  ExpectFailure({"list.vorn", "missing/out.csv"}, "missing/out.csv", kMissingFolder);
  ExpectFailure({"in.csv", "folder.vorn"}, "folder.vorn", "is a folder");
  ExpectFailure({"in.csv", "missing/out.vorn"}, "missing/out.vorn", kMissingFolder);

  EXPECT_EQ(Listing(), before);
  EXPECT_TRUE(std::filesystem::is_empty(Path("folder.vorn")));
  EXPECT_TRUE(std::filesystem::is_empty(Path("folder.csv")));
}

TEST_F(EndToEnd, UnreadableSourcesFail) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "POSIX permission bits";
  // The tool runs as "nobody" when the tests run as root, for whom permission
  // bits do not apply; the folder must then be open to it.
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);
  SavePlaylist(Path("list.vorn"), SmallPlaylist());
  WriteBytes(Path("in.csv"), kSmallCsv);
  WriteBytes(Path("out.csv"), "precious");
  std::filesystem::permissions(Path("out.csv"), std::filesystem::perms::all);
  std::filesystem::permissions(Path("list.vorn"), std::filesystem::perms::none);
  std::filesystem::permissions(Path("in.csv"), std::filesystem::perms::none);

  RunOptions asUser;
  asUser.unprivileged = true;
  ExpectFailure({"list.vorn", "out.csv"}, "list.vorn", "Permission denied", asUser);
  ExpectFailure({"in.csv", "new.vorn"}, "in.csv", "Permission denied", asUser);
  EXPECT_EQ(ReadBytes(Path("out.csv")), "precious");
  EXPECT_FALSE(Exists(Path("new.vorn")));
}

TEST_F(EndToEnd, AFailedImportKeepsTheOldPlaylist) {
  SavePlaylist(Path("list.vorn"), SmallPlaylist());
  const std::string old = ReadBytes(Path("list.vorn"));
  // The store cannot replace a playlist in a folder it may not write to.
  if (!TestingWindowsBuild()) {
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);
    WriteBytes(Path("in.csv"), kSmallCsv);
    std::filesystem::permissions(Path("in.csv"), std::filesystem::perms::all);
    std::filesystem::create_directory(Path("locked"));
    std::filesystem::copy_file(Path("list.vorn"), Path("locked/list.vorn"));
    std::filesystem::permissions(Path("locked"), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_exec |
                                                     std::filesystem::perms::others_read |
                                                     std::filesystem::perms::others_exec);
    RunOptions asUser;
    asUser.unprivileged = true;
    ExpectFailure({"in.csv", "locked/list.vorn"}, "locked/list.vorn", "Permission denied", asUser);
    EXPECT_EQ(ReadBytes(Path("locked/list.vorn")), old);
    EXPECT_EQ(std::filesystem::directory_iterator(Path("locked"))->path().filename(),
              "list.vorn");
  }
  ExpectFailure({"missing.csv", "list.vorn"}, "missing.csv", kMissingFile);
  EXPECT_EQ(ReadBytes(Path("list.vorn")), old);
}

TEST_F(EndToEnd, TheTextSideMayBeAPipe) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "/dev/stdin and /dev/stdout are POSIX paths";
  WriteBytes(Path("in.csv"), kSmallCsv);
  RunOptions fromFile;
  fromFile.stdinPath = Path("in.csv");
  EXPECT_EQ(Run({"/dev/stdin", "list.vorn"}, fromFile).status, 0);

  const ToolRun run = Run({"list.vorn", "/dev/stdout"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kSmallCsv);
}

TEST_F(EndToEnd, AFullDiskFailsTheExport) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "/dev/full is a Linux device";
  SavePlaylist(Path("list.vorn"), SmallPlaylist());
  ExpectFailure({"list.vorn", "/dev/full"}, "/dev/full", "No space left on device");
}

}  // namespace
}  // namespace trelmox::testing
