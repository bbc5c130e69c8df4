// Names beyond any ANSI code page, and text files as other programs write
// them: the same cases on every system, where the Windows build under Wine
// must take the names from the command line whole, read each name without a
// byte-order mark in the encoding its bytes show however the text arrives,
// show quoted values as characters in any code page, and know every name of
// its source.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/expect_failure.h"
#include "e2e/fifo_peer.h"
#include "e2e/run_tool.h"
#include "support/playlist_files.h"
#include "support/temp_dir.h"

namespace trelmox::testing {
namespace {

constexpr char kHeader[] = "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n";
constexpr char kRowEnd[] = "\",1,Original,no,100,Monitor,1.00\r\n";

const std::string kMovies = "\xE5\x8B\x95\xE7\x94\xBB";           // 動画
const std::string kGreek = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC";  // Ελληνικά
const std::string kClapper = "\xF0\x9F\x8E\xAC";                  // an emoji

class Names : public ::testing::Test {
 protected:
  ToolRun Run(const std::vector<std::string>& args) {
    RunOptions options;
    options.folder = dir_.path();
    return RunTool(args, options);
  }
  std::string Path(const std::string& name) const { return dir_.File(name); }

  // The names an import of `text` saves; `err` is what it says on standard
  // error (a note, where the code page is UTF-8, on bytes that are not).
  std::vector<std::string> ImportedNames(const std::string& text, const std::string& err = "") {
    WriteBytes(Path("in.csv"), text);
    const ToolRun run = Run({"in.csv", "out.vorn"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, err);
    std::vector<std::string> names;
    for (const TestEntry& e : LoadPlaylist(Path("out.vorn"))) names.push_back(e.name);
    return names;
  }

  TempDir dir_;
};

// A folder and files named in Japanese, Greek and an emoji, converted both
// ways by relative paths: every file lands under its own name.
TEST_F(Names, NamesBeyondTheCodePageConvertBothWays) {
  const std::string folder = kMovies;
  std::filesystem::create_directory(Path(folder));
  const std::string text = std::string(kHeader) + "\"" + kGreek + ".avi" + kRowEnd;
  const std::string csv = folder + "/" + kGreek + " " + kClapper + ".csv";
  const std::string playlist = folder + "/" + kMovies + " " + kClapper + ".vorn";
  const std::string again = folder + "/" + kGreek + ".csv";
  WriteBytes(Path(csv), text);

  const ToolRun import = Run({csv, playlist});
  ASSERT_EQ(import.status, 0) << import.err;
  EXPECT_EQ(import.err, "");
  const ToolRun exported = Run({playlist, again});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.err, "");

  EXPECT_EQ(Listing(Path(folder)), (std::vector<std::string>{kGreek + " " + kClapper + ".csv",
                                                             kGreek + ".csv",
                                                             kMovies + " " + kClapper + ".vorn"}));
  // The name inside is not of the ANSI code page: Windows writes it as UTF-8
  // after a byte-order mark.
  EXPECT_EQ(ReadBytes(Path(again)), (TestingWindowsBuild() ? "\xEF\xBB\xBF" : "") + text);
}

// Names the code page holds, then one it does not: on Windows the whole text
// is UTF-8 after a byte-order mark wherever it goes, and a file begun in the
// code page leaves no trace in the folder.
TEST_F(Names, ANameBeyondTheCodePageAfterOthersMakesTheWholeTextUtf8) {
  std::string text = kHeader;
  for (int i = 0; i < 3000; ++i) text += "\"caf\xC3\xA9 " + std::to_string(i) + ".avi" + kRowEnd;
  text += "\"" + kGreek + ".avi" + kRowEnd;
  WriteBytes(Path("in.csv"), text);
  ASSERT_EQ(Run({"in.csv", "list.vorn"}).status, 0);
  const std::string expected = (TestingWindowsBuild() ? "\xEF\xBB\xBF" : "") + text;

  const ToolRun created = Run({"list.vorn", "new.csv"});
  EXPECT_EQ(created.status, 0) << created.err;
  EXPECT_EQ(ReadBytes(Path("new.csv")), expected);
  WriteBytes(Path("old.csv"), "old");
  const ToolRun replaced = Run({"list.vorn", "old.csv"});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(ReadBytes(Path("old.csv")), expected);
  EXPECT_EQ(Listing(dir_.path()),
            (std::vector<std::string>{"in.csv", "list.vorn", "new.csv", "old.csv"}));
  const ToolRun piped = Run({"list.vorn", "-"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, expected);
}

// A message names the path as it was typed, in UTF-8 when standard error is
// redirected.
TEST_F(Names, AMessageShowsTheNameAsTyped) {
  const std::string missing = kMovies + "/" + kGreek + " " + kClapper + ".csv";
  ExpectFailed(Run({missing, "out.vorn"}), missing, kMissingFolder);
  EXPECT_FALSE(Exists(Path("out.vorn")));
}

// A name is taken as typed: the runtime expands no wildcard into the one
// file it would match.
TEST_F(Names, AWildcardIsANameLikeAnyOther) {
  WriteBytes(Path("only.csv"), std::string(kHeader) + "\"a.avi" + kRowEnd);
  const ToolRun run = Run({"*.csv", "out.vorn"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(IsOneFailureLine(run.err)) << run.err;
  EXPECT_EQ(run.err.rfind("trelmox: *.csv: ", 0), 0u) << run.err;
  EXPECT_FALSE(Exists(Path("out.vorn")));
}

// Each text imports exactly. On Windows each name without a mark is told
// by its bytes: UTF-8 when they all are, with a character beyond ASCII,
// otherwise the ANSI code page (1252 here), and a text that mixes the two
// says so. Linux takes every name's bytes as they are, and says which are
// no UTF-8.
TEST_F(Names, TextsOfOtherProgramsImportExactly) {
  const bool windows = TestingWindowsBuild();
  const std::string jose = "Jos\xC3\xA9 " + kMovies + ".avi";
  // Rows enough to pass the first read of the file.
  std::string between;
  std::vector<std::string> betweenNames;
  for (int i = 0; i < 3000; ++i) {
    between += "\"a.avi" + std::string(kRowEnd);
    betweenNames.push_back("a.avi");
  }
  const std::string cafe = windows ? "caf\xC3\xA9.avi" : "caf\xE9.avi";
  const std::string keptNote = "is not UTF-8; its bytes were kept as they are (save the file as UTF-8)";
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> names;
    std::string note;  // after "trelmox: in.csv: "; empty for none
  } cases[] = {
      {"UTF-8 without a mark", std::string(kHeader) + "\"" + jose + kRowEnd, {jose}, ""},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + std::string(kHeader) + "\"" + jose + kRowEnd, {jose}, ""},
      {"Windows-1252", std::string(kHeader) + "\"caf\xE9.avi" + kRowEnd, {cafe},
       windows ? "" : "line 2: File \"caf\\xE9.avi\" " + keptNote},
      {"UTF-8 first and a 1252 byte far after it",
       std::string(kHeader) + "\"Jos\xC3\xA9.avi" + kRowEnd + between + "\"caf\xE9.avi" + kRowEnd,
       [&] {
         std::vector<std::string> names = {"Jos\xC3\xA9.avi"};
         names.insert(names.end(), betweenNames.begin(), betweenNames.end());
         names.push_back(cafe);
         return names;
       }(),
       windows ? "line 3003: File \"caf\xC3\xA9.avi\" is in the ANSI code page, but line 2's is UTF-8; "
                 "each name was read in its own encoding"
               : "line 3003: File \"caf\\xE9.avi\" " + keptNote},
      {"1252 first, then UTF-8 twice",
       std::string(kHeader) + "\"caf\xE9.avi" + kRowEnd + "\"" + jose + kRowEnd + "\"" + jose + kRowEnd,
       {cafe, jose, jose},
       windows ? "line 3: File \"" + jose + "\" is UTF-8, but line 2's is in the ANSI code page; "
                 "each name was read in its own encoding (2 lines like this)"
               : "line 2: File \"caf\\xE9.avi\" " + keptNote},
  };
  for (const auto& c : cases) {
    const std::string err = c.note.empty() ? "" : ConsoleLines("trelmox: in.csv: " + c.note + "\n");
    EXPECT_EQ(ImportedNames(c.text, err), c.names) << c.what;
  }
}

// A byte-order mark says every name is UTF-8: on Windows a name that is not
// fails the import, shown as its bytes, and the destination is not made.
TEST_F(Names, ANameThatBreaksTheMarkIsRefusedOnWindows) {
  if (!TestingWindowsBuild()) GTEST_SKIP() << "Linux keeps the bytes, with a note";
  WriteBytes(Path("in.csv"), "\xEF\xBB\xBF" + std::string(kHeader) + "\"Jos\xC3\xA9.avi" + kRowEnd +
                                 "\"caf\xE9.avi" + kRowEnd);
  const ToolRun run = Run({"in.csv", "out.vorn"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("trelmox: in.csv: line 3: File \"caf\\xE9.avi\" is not UTF-8, though the file "
                         "begins with a UTF-8 byte-order mark"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(Exists(Path("out.vorn")));
}

// A generator writes its rows in bursts: the first read of the pipe holds
// only ASCII, and names beyond it come later. Each is read as written.
TEST_F(Names, UTF8FromAPipeAfterItsFirstReadIsUTF8) {
  const std::string fifo = Path("rows");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string first = kHeader;
  for (int i = 0; i < 50; ++i) first += "\"a.avi" + std::string(kRowEnd);
  const std::string later = std::string("\"Caf\xC3\xA9.avi") + kRowEnd + "\"" + kMovies + ".avi" + kRowEnd;
  RunOptions options;
  options.folder = dir_.path();
  options.stdinPath = fifo;
  RunningTool tool({"-", "out.vorn"}, options);
  const bool written = WriteFifoInBursts(fifo, {first, later}, std::chrono::milliseconds(300),
                                         std::chrono::seconds(60));
  if (!written) kill(tool.pid(), SIGKILL);
  const ToolRun run = tool.Finish();
  ASSERT_TRUE(written) << "the tool did not read the pipe within a minute";
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<TestEntry> entries = LoadPlaylist(Path("out.vorn"));
  ASSERT_EQ(entries.size(), 52u);
  EXPECT_EQ(entries[50].name, "Caf\xC3\xA9.avi");
  EXPECT_EQ(entries[51].name, kMovies + ".avi");
}

// Under code page 932 a Shift-JIS file's names import as their characters,
// and a message shows a quoted word as its characters too, in UTF-8 beside
// a path beyond the code page. Wine takes its code page from the locale,
// which is made here in the test's folder.
TEST_F(Names, AMessageUnderCodePage932ShowsShiftJisAsCharacters) {
  if (!TestingWindowsBuild()) GTEST_SKIP() << "code pages are a Windows matter";
  const std::string locales = Path("locales");
  std::filesystem::create_directory(locales);
  const std::string make = "localedef -i ja_JP -f UTF-8 '" + locales + "/ja_JP.UTF-8' > /dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "localedef cannot make ja_JP.UTF-8 (no locale sources)";
  const std::string tokyo = "\x93\x8C\x8B\x9E";            // 東京 in Shift-JIS
  const std::string fullScreen = "\x83t\x83\x8B\x89\xE6\x96\xCA";  // フル画面 in Shift-JIS
  const std::string source = kGreek + ".csv";
  WriteBytes(Path(source), std::string(kHeader) + tokyo + ".avi,1," + fullScreen + ",no,100,Monitor,1.00\r\n");
  RunOptions options;
  options.folder = dir_.path();
  options.environment = {{"LOCPATH", locales}, {"LC_ALL", "ja_JP.UTF-8"}};
  const ToolRun run = RunTool({source, "out.vorn"}, options);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("trelmox: " + kGreek + ".csv: line 2: Size \"\xE3\x83\x95\xE3\x83\xAB\xE7\x94\xBB\xE9\x9D\xA2\""),
            std::string::npos)
      << run.err;
  const std::vector<TestEntry> entries = LoadPlaylist(Path("out.vorn"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "\xE6\x9D\xB1\xE4\xBA\xAC.avi");
}

// Every name of the source is the source as a destination: standard output
// appending to it, a hard link, a symbolic link, and on Windows the name
// with a trailing dot or blank, which the system drops. The source keeps
// its bytes.
TEST_F(Names, EveryNameOfTheSourceIsRefusedAsTheDestination) {
  SavePlaylist(Path("list.vorn"), {{.name = "a.avi"}});
  const std::string playlist = ReadBytes(Path("list.vorn"));
  std::filesystem::create_hard_link(Path("list.vorn"), Path("hard.csv"));
  std::filesystem::create_symlink("list.vorn", Path("soft.csv"));
  std::vector<std::string> destinations = {"hard.csv", "soft.csv"};
  if (TestingWindowsBuild()) destinations.insert(destinations.end(), {"list.vorn.", "list.vorn "});
  for (const std::string& destination : destinations) {
    ExpectFailed(Run({"list.vorn", destination}), destination, "is the same file as the source");
  }
  RunOptions appending;
  appending.folder = dir_.path();
  appending.stdoutPath = Path("list.vorn");
  appending.stdoutAppends = true;
  ExpectFailed(RunTool({"list.vorn", "-"}, appending), "-", "is the same file as the source");
  EXPECT_EQ(ReadBytes(Path("list.vorn")), playlist);
}

}  // namespace
}  // namespace trelmox::testing
