// Every line of a text input is accounted for: imported as an entry, taken
// as a header or a blank line, or named on standard error with what was done
// with it. One row per kind of file that spreadsheets, Python, pandas and
// older systems write.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/import_check.h"
#include "e2e/run_tool.h"

namespace trelmox::testing {
namespace {

constexpr char kHeader[] = "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n";

std::string Row(const std::string& name) { return "\"" + name + "\",1,Original,no,100,Monitor,1.00"; }

TEST(AccountedLines, EachLineIsImportedSkippedOrNamed) {
  const std::string a = Row("/v/a.mp4");
  const std::string b = Row("/v/b.mp4");
  // The two bytes that begin a byte-order mark, as a message shows them: on
  // Windows they are characters of the ANSI code page, written as UTF-8;
  // elsewhere bytes of no UTF-8 character, escaped.
  const std::string markStart = TestingWindowsBuild() ? "\xC3\xAF\xC2\xBB" : "\\xEF\\xBB";
  const struct {
    const char* what;
    std::string text;
    int status;
    std::vector<std::string> err;    // each line after "trelmox: in.csv: "
    std::vector<std::string> names;  // saved; for status 1 the old playlist stays
    bool posixOnly = false;          // the names' code page is UTF-8
  } cases[] = {
      {"our header in capitals with a column more", "FILE,LOOPS,SIZE,BOUNCE,VOLUME %,STYLE,SPEED,Unnamed: 7\n" + a,
       0, {}, {"/v/a.mp4"}},
      {"the column numbers pandas writes", "0,1,2,3,4,5,6\n" + a + "\n", 0,
       {R"(line 1 was taken as a header and skipped: "0,1,2,3,4,5,6")"}, {"/v/a.mp4"}},
      {"no header, an empty speed first", "/v/a.mp4,1,Original,no,100,Monitor,\n" + b + "\n", 1,
       {"line 1: the Speed field is empty; nothing was saved"}, {}},
      {"a list of paths", "/v/a.mp4\n", 1,
       {R"(line 1 was taken as a header and skipped: "/v/a.mp4"; no entry follows it, so nothing was saved)"}, {}},
      {"two bytes of a byte-order mark", "\xEF\xBB", 1,
       {"line 1 was taken as a header and skipped: \"" + markStart + "\"; no entry follows it, so nothing was saved"}, {}},
      {"blank lines first", "\r\n\r\n" + std::string(kHeader) + a + "\r\n", 0, {}, {"/v/a.mp4"}},
      {"a first line over the limit", std::string(1000, 'x') + a + "\n" + b + "\n", 1,
       {"line 1: the line is longer than 999 bytes; nothing was saved"}, {}},
      {"CR CR LF", std::string("File,Loops,Size,Bounce,Volume %,Style,Speed,\r\r\n") + a + "\r\r\n" + b + "\r\r\n", 0,
       {}, {"/v/a.mp4", "/v/b.mp4"}},
      {"LF CR", "File,Loops,Size,Bounce,Volume %,Style,Speed,\n\r" + a + "\n\r" + b + "\n\r", 0, {},
       {"/v/a.mp4", "/v/b.mp4"}},
      {"rows joined by a lone CR", kHeader + a + "\r" + b + "\r\n", 0, {}, {"/v/a.mp4", "/v/b.mp4"}},
      {"words no column knows",
       std::string(kHeader) + "a,1,Fullscreen,no,1,Monitor,1\r\nb,1,Original,no,1,desk,1\r\nc,1,Full,no,1,Monitor,1\r\n",
       0,
       {R"(line 2: Size "Fullscreen" is not a size; stored as Maximized (2 lines like this))",
        R"(line 3: Style "desk" is not a style; stored as Monitor)"},
       {"a", "b", "c"}},
      {"a decimal comma", std::string(kHeader) + "a,1,Original,no,1,Monitor,1,25\r\n", 1,
       {R"(line 2: Speed "1,25" is not a number (numbers take "." as the decimal point); nothing was saved)"},
       {}},
      {"a name that is not UTF-8", std::string(kHeader) + "/v/Caf\xE9.mp4,1,Original,no,1,Monitor,1\r\n", 0,
       {R"(line 2: File "/v/Caf\xE9.mp4" is not UTF-8; its bytes were kept as they are (save the file as UTF-8))"},
       {"/v/Caf\xE9.mp4"}, true},
      {"rows of commas at the end", kHeader + a + "\r\n,,,,,,\r\n,,,,,,\r\n", 0, {}, {"/v/a.mp4"}},
      {"semicolons inside a quoted name", kHeader + a + "\r\n\"/v/1;2;3;4;5;6;7.mp4\",1,Original,no,8.5,Monitor,1\r\n" + b,
       1, {R"(line 3: Volume % "8.5" is not a whole number; nothing was saved)"}, {}},
      {"tabs", "File\tLoops\tSize\tBounce\tVolume %\tStyle\tSpeed\n/v/a.mp4\t1\tOriginal\tno\t1\tMonitor\t1\n", 1,
       {"line 1: the fields are separated by tabs; the file needs commas; nothing was saved"}, {}},
      {"a line feed in a quoted name", kHeader + a + "\r\n\"/v/new\nline.mp4\",1,Original,no,1,Monitor,1\r\n", 1,
       {R"(line 3: File "/v/new" holds a line feed, which a name cannot; nothing was saved)"}, {}},
      {"a bidirectional override in a value", kHeader + a + "\r\nb,1,x\xE2\x80\xAEy,no,1,Monitor,1\r\n" + b, 0,
       {"line 3: Size \"x\\u202Ey\" is not a size; stored as Maximized"}, {"/v/a.mp4", "b", "/v/b.mp4"}},
  };
  for (const auto& c : cases) {
    if (c.posixOnly && TestingWindowsBuild()) continue;
    ExpectImport(c.what, c.text, {{.name = "old.avi"}}, c.status, c.err, c.names);
  }
}

}  // namespace
}  // namespace trelmox::testing
