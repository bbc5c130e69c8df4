// Names beyond any ANSI code page, and text files as other programs write
// them: the same cases on every system, where the Windows build under Wine
// must take the names from the command line whole and read UTF-8 without a
// byte-order mark as UTF-8.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/expect_failure.h"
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

// Each text imports exactly. On Windows UTF-8 without a mark is told from the
// ANSI code page (1252 here) by its bytes: all UTF-8, with at least one
// character beyond ASCII; a single byte that is not UTF-8 anywhere in the
// file keeps the whole file in the code page. Linux takes every name's bytes
// as they are.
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
  const auto around = [&](const std::string& first, const std::string& last) {
    std::vector<std::string> names = {first};
    names.insert(names.end(), betweenNames.begin(), betweenNames.end());
    names.push_back(last);
    return names;
  };
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> names;
    std::string note = {};  // where the code page is UTF-8, after "trelmox: in.csv: "
  } cases[] = {
      {"UTF-8 without a mark", std::string(kHeader) + "\"" + jose + kRowEnd, {jose}},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + std::string(kHeader) + "\"" + jose + kRowEnd, {jose}},
      {"Windows-1252", std::string(kHeader) + "\"caf\xE9.avi" + kRowEnd,
       {windows ? "caf\xC3\xA9.avi" : "caf\xE9.avi"},
       "line 2: File \"caf\\xE9.avi\" is not UTF-8; its bytes were kept as they are (save the file as UTF-8)"},
      {"UTF-8 first and a 1252 byte far after it",
       std::string(kHeader) + "\"Jos\xC3\xA9.avi" + kRowEnd + between + "\"caf\xE9.avi" + kRowEnd,
       around(windows ? "Jos\xC3\x83\xC2\xA9.avi" : "Jos\xC3\xA9.avi",
              windows ? "caf\xC3\xA9.avi" : "caf\xE9.avi"),
       "line 3003: File \"caf\\xE9.avi\" is not UTF-8; its bytes were kept as they are (save the file as UTF-8)"},
  };
  for (const auto& c : cases) {
    const std::string err = windows || c.note.empty() ? "" : "trelmox: in.csv: " + c.note + "\n";
    EXPECT_EQ(ImportedNames(c.text, err), c.names) << c.what;
  }
}

}  // namespace
}  // namespace trelmox::testing
