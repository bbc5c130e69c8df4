// Files as other programs and people write them, imported over a playlist
// of twenty entries: every entry arrives, or nothing is saved, the old
// playlist stays and standard error says which line stopped the reading.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/import_check.h"
#include "e2e/run_tool.h"
#include "support/playlist_files.h"
#include "support/temp_dir.h"

namespace trelmox::testing {
namespace {

// The header as the tool writes it, with a trailing comma; some cases give headers without it,
// quoted, or with blanks.
constexpr char kHeader[] = "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n";
// The whole message for text with no header line; the empty input and the one holding only a
// byte-order mark and blank lines both expect it.
constexpr char kEmpty[] =
    "is empty; nothing was saved (a file holding only the header line makes an empty playlist)";

// The name goes in unquoted, so it must hold no comma, quote or line break; the other six fields
// are fixed valid values.
std::string Row(const std::string& name) { return name + ",1,Maximized,no,100,Monitor,1.00\r\n"; }

// Rows of the names "/v/<first>.mp4" to "/v/<last>.mp4", and those names.
std::string Rows(int first, int last, std::vector<std::string>* names = nullptr) {
  std::string rows;
  for (int i = first; i <= last; ++i) {
    const std::string name = "/v/" + std::to_string(i) + ".mp4";
    rows += Row(name);
    // `names` is optional: Names passes a vector only to collect the names and drops the text.
    // Both ends are included, so Rows(4, 20) makes 17 rows.
    if (names != nullptr) names->push_back(name);
  }
  return rows;
}

// Names(1, 20) lists "/v/1.mp4" to "/v/20.mp4", the same names Rows(1, 20) writes, so a case can
// expect exactly its rows back.
std::vector<std::string> Names(int first, int last) {
  std::vector<std::string> names;
  Rows(first, last, &names);
  return names;
}

// The old playlist under every case: twenty names under "/old/", none of which a case's rows use,
// so a success shows them all replaced and a failure shows them kept.
std::vector<TestEntry> TwentyEntries() {
  std::vector<TestEntry> entries;
  for (int i = 0; i < 20; ++i) entries.push_back({.name = "/old/" + std::to_string(i) + ".avi"});
  return entries;
}

TEST(OtherProgramsFiles, EveryEntryOrNothing) {
  const struct {
    const char* what;
    std::string text;
    int status;
    std::string err;                 // after "trelmox: in.csv: "; empty: silence
    std::vector<std::string> names;  // saved; for status 1 the old playlist stays
  } cases[] = {
      {"a cleared row in the middle", kHeader + Rows(1, 3) + ",,,,,,\r\n" + Rows(4, 20), 0, "", Names(1, 20)},
      {"a blank line between groups", kHeader + Rows(1, 10) + "\r\n\r\n" + Rows(11, 12), 0, "", Names(1, 12)},
      {"a German export", kHeader + Rows(1, 1) + "\"/v/2.mp4\";1;Maximized;no;100;Monitor;\"1,25\"\r\n", 1,
       "line 3: the fields are separated by semicolons; the file needs commas; nothing was saved", {}},
      {"a decimal comma in a quoted speed", kHeader + Rows(1, 1) + "/v/2.mp4,1,Maximized,no,100,Monitor,\"1,25\"\r\n",
       1,
       "line 3: Speed \"1,25\" is not a number (numbers take \".\" as the decimal point); nothing was saved", {}},
      {"pandas NaN in the speed", kHeader + Rows(1, 2) + "/v/3.mp4,1,Maximized,no,100,Monitor,\r\n" + Rows(4, 20), 1,
       "line 4: the Speed field is empty; nothing was saved", {}},
      {"two files joined", kHeader + Rows(1, 6) + kHeader + Rows(7, 12), 1,
       "line 8: the line is a second header line (two files joined into one?); nothing was saved", {}},
      {"rows after a 0x1A", kHeader + Rows(1, 5) + "\x1a" + Rows(6, 13), 1,
       "line 7: a byte 0x1A ends the text there, and lines with content follow it; nothing was saved", {}},
      {"a 0x1A at the end", kHeader + Rows(1, 13) + "\x1a", 0, "", Names(1, 13)},
      {"empty input", "", 1, kEmpty, {}},
      {"a byte-order mark and blank lines", "\xEF\xBB\xBF\r\n\r\n", 1, kEmpty, {}},
      {"our header only", kHeader, 0, "", {}},
      {"a spreadsheet's separator line", "sep=,\r\n" + std::string(kHeader) + Rows(1, 2), 0, "", Names(1, 2)},
      {"a shell's type line and quoted names",
       "#TYPE System.Management.Automation.PSCustomObject\r\n"
       "\"File\",\"Loops\",\"Size\",\"Bounce\",\"Volume %\",\"Style\",\"Speed\"\r\n"
       "\"/v/1.mp4\",\"1\",\"Maximized\",\"no\",\"100\",\"Monitor\",\"1\"\r\n",
       0, "", Names(1, 1)},
      {"columns in another order", "File,Size,Loops,Bounce,Volume %,Style,Speed\r\n/v/1.mp4,Maximized,1,no,100,Monitor,1\r\n",
       1,
       "line 1: the columns are in another order; the file needs File,Loops,Size,Bounce,Volume %,Style,Speed; "
       "nothing was saved",
       {}},
      {"a typed header with blanks", "File, Loops, Size, Bounce, Volume %, Style, Speed\n" + Rows(1, 1), 0, "",
       Names(1, 1)},
      {"a CR in the first name of a file without a header",
       "\"/v/a\rb.mp4\",1,Maximized,no,100,Monitor,1\n" + Rows(1, 1), 0, "", {"/v/a\rb.mp4", "/v/1.mp4"}},
  };
  // An empty err means no line on standard error at all, not one empty line.
  for (const auto& c : cases) {
    ExpectImport(c.what, c.text, TwentyEntries(), c.status,
                 c.err.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.err}, c.names);
  }
}

// The tool as this build starts it, as shell words.
std::string ToolWords() {
  // A TRELMOX_COMMAND that is set but empty counts as unset.
  const char* command = std::getenv("TRELMOX_COMMAND");
  if (command != nullptr && *command != '\0') return command;
#ifdef TRELMOX_TOOL_EMULATOR
  // The emulator's words stay unquoted so that sh splits them; only the tool's path is quoted as
  // one word.
  return std::string(TRELMOX_TOOL_EMULATOR) + " '" + TRELMOX_TOOL_PATH + "'";
#else
  return std::string("'") + TRELMOX_TOOL_PATH + "'";
#endif
}

// Inputs that never end are judged as soon as a line shows what they are:
// each run ends at once (a run that outlasts the limit ends with status
// 124), fails, and creates no playlist.
TEST(OtherProgramsFiles, EndlessInputsEndAtOnce) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "the inputs are POSIX devices and shell pipes";
  // Each script wraps the tool in "timeout 30", so a run that hangs ends with status 124 and fails
  // the status check instead of stalling the test.
  const struct {
    const char* what;
    std::string script;
    std::string err;
  } cases[] = {
      {"/dev/zero", "timeout 30 " + ToolWords() + " /dev/zero x.vorn",
       "trelmox: /dev/zero: line 1: the line is longer than 999 bytes; nothing was saved\n"},
      {"rows, a 0x1A, then an endless pipe",
       "(printf '%s' '" + std::string(kHeader) + Row("/v/1.mp4") + "'; printf '\\032'; yes) | timeout 30 " + ToolWords() +
           " - x.vorn",
       "trelmox: -: line 3: a byte 0x1A ends the text there, and lines with content follow it; nothing was saved\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // The script stands in for the tool: the command becomes "sh" and the script's path, the
    // argument list is empty, and the run starts in the folder, so x.vorn lands there.
    WriteBytes(dir.File("run.sh"), c.script + "\n");
    RunOptions options;
    options.folder = dir.path();
    options.command = "sh " + dir.File("run.sh");
    const ToolRun run = RunTool({}, options);
    EXPECT_EQ(run.status, 1) << c.what << ": " << run.err;
    EXPECT_EQ(run.err, c.err) << c.what;
    // No playlist existed before, so after the failure x.vorn must be absent, not merely left
    // empty.
    EXPECT_FALSE(Exists(dir.File("x.vorn"))) << c.what;
  }
}

}  // namespace
}  // namespace trelmox::testing
