#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trelmox {
namespace {

TEST(IsPlaylistPathTest, TheTextFromTheLastDotDecides) {
  struct Case {
    const char* path;
    bool playlist;
  } cases[] = {
      {"a.vorn", true},
      {"A.VORN", true},
      {"B.VoRn", true},
      {"dir.x/list.vorn", true},
      {".vorn", true},
      {"a.csv", false},
      {"out", false},
      {"", false},
      {"list.vorn.bak", false},
      {"list.vorn ", false},
      {"list.vornx", false},
      {"list.vor", false},
      {"C:\\my.dir\\list", false},
      {"list.v\xC3\xB6rn", false},
      {"vorn", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPlaylistPath(c.path), c.playlist) << '"' << c.path << '"';
  }
}

int RunArgs(std::vector<const char*> args, std::string* console) {
  args.insert(args.begin(), "trelmox");
  return RunCommandLine(static_cast<int>(args.size()), args.data(), console);
}

TEST(RunCommandLineTest, WrongArgumentsPrintTheirMessages) {
  const std::string usage =
      "Usage: Trelmox <srcfile> <destfile>\n"
      "src and dest file need to be of different types. One needs to be .vorn, the other .csv\n";
  const std::string sameType = "Invalid arguments: source and destination have the same type.\n";
  struct Case {
    std::vector<const char*> args;
    std::string console;
  } cases[] = {
      {{}, usage},
      {{"a.vorn"}, usage},
      {{"a.vorn", "b.csv", "c.csv"}, usage},
      {{"a.vorn", "b.vorn"}, sameType},
      {{"a.csv", "b.csv"}, sameType},
      {{"a.csv", "b.txt"}, sameType},
      {{"list.vorn.bak", "out.csv"}, sameType},
  };
  for (const Case& c : cases) {
    std::string console;
    EXPECT_EQ(RunArgs(c.args, &console), 1);
    EXPECT_EQ(console, c.console);
  }
}

TEST(RunCommandLineTest, FailedConversionsAreSilent) {
  std::string console;
  EXPECT_EQ(RunArgs({"/nonexistent/a.vorn", "/nonexistent/b.csv"}, &console), 1);
  EXPECT_EQ(RunArgs({"/nonexistent/a.csv", "/nonexistent/b.VORN"}, &console), 1);
  EXPECT_EQ(console, "");
}

}  // namespace
}  // namespace trelmox
