/*
 * Tests the command-line front end: which paths count as playlists, which argument lists only
 * print usage or a same-type message, how help and version answer, and how a failed conversion is
 * reported. Every run goes through RunArgs, which captures standard output and standard error
 * separately, so each case checks the status and both streams.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playlist/vorn_store.h"

namespace trelmox {
namespace {

// The cases show that only the text after the last dot decides, compared without case: ".vorn"
// alone counts, while a further extension, a trailing space or a dot only in a folder name does
// not.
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
    // The quotes keep an empty path or a trailing space visible in a failure.
    EXPECT_EQ(IsPlaylistPath(c.path), c.playlist) << '"' << c.path << '"';
  }
}

int RunArgs(std::vector<const char*> args, std::string* console, std::string* errors) {
  // RunCommandLine reads the first argument as the program name, so the cases list only the real
  // arguments.
  args.insert(args.begin(), "trelmox");
  return RunCommandLine(static_cast<int>(args.size()), args.data(), console, errors);
}

TEST(RunCommandLineTest, WrongArgumentsPrintTheirMessages) {
  const std::string usage =
      "Usage: Trelmox <srcfile> <destfile>\n"
      "src and dest file need to be of different types. One needs to be .vorn, the other .csv\n";
  // Neither "a.csv" nor "b.txt" is a playlist path, so both count as the same type.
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
      // Only a single argument asks about the tool, and only in these exact
      // spellings; with two arguments both are paths.
      {{"--HELP"}, usage},
      {{"-help"}, usage},
      {{"--version=1"}, usage},
      {{"--help", "b.csv"}, sameType},
      {{"-h", "--version"}, sameType},
      {{"--help", "a.csv", "b.vorn"}, usage},
#ifndef _WIN32
      {{"/?"}, usage},
#endif
  };
  for (const Case& c : cases) {
    std::string console;
    std::string errors;
    // These runs print their message on standard output, not standard error, and each exits with
    // status 1.
    EXPECT_EQ(RunArgs(c.args, &console, &errors), 1);
    EXPECT_EQ(console, c.console);
    EXPECT_EQ(errors, "");
  }
}

TEST(RunCommandLineTest, HelpAndVersionAloneAnswerOnStandardOutput) {
  const std::string version = std::string("trelmox ") + TRELMOX_EXPECTED_VERSION + "\n";
  std::vector<const char*> helpSpellings = {"--help", "-h"};
#ifdef _WIN32
  // Only on Windows is "/?" a help spelling; elsewhere it prints the usage and exits with 1.
  helpSpellings.push_back("/?");
#endif
  for (const char* help : helpSpellings) {
    std::string console;
    std::string errors;
    EXPECT_EQ(RunArgs({help}, &console, &errors), 0) << help;
    // A match at position 0 means the help text starts with this line.
    EXPECT_EQ(console.rfind("Usage: trelmox <srcfile> <destfile>\n", 0), 0u) << console;
    for (const char* part : {".vorn", "every entry or nothing", "Exit status", "0 when", "1 when",
                             "--version", "manual"}) {
      EXPECT_NE(console.find(part), std::string::npos) << help << " lacks " << part;
    }
    EXPECT_EQ(errors, "");
  }
  std::string console;
  std::string errors;
  EXPECT_EQ(RunArgs({"--version"}, &console, &errors), 0);
  EXPECT_EQ(console, version);
  EXPECT_EQ(errors, "");
}

TEST(RunCommandLineTest, FailedConversionsSayWhyOnTheErrorStreamOnly) {
  const struct {
    std::vector<const char*> args;
    std::string pathInMessage;
  } cases[] = {
      {{"/nonexistent/a.vorn", "/nonexistent/b.csv"}, "/nonexistent/a.vorn"},
      {{"/nonexistent/a.csv", "/nonexistent/b.VORN"}, "/nonexistent/a.csv"},
      // Two arguments are two paths, even when one of them reads as a switch.
      {{"--version", "/nonexistent/b.vorn"}, "--version"},
  };
  // The failing conversions reach the store, so it is registered first.
  RegisterVornStore();
  for (const auto& c : cases) {
    std::string console;
    std::string errors;
    EXPECT_EQ(RunArgs(c.args, &console, &errors), 1);
    EXPECT_EQ(console, "");
    const std::string prefix = "trelmox: " + c.pathInMessage + ": ";
    // The message starts with the program and the path, has a reason after it, and is exactly one
    // line ending in a newline.
    EXPECT_EQ(errors.rfind(prefix, 0), 0u) << errors;
    EXPECT_GT(errors.size(), prefix.size() + 1) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
  }
}

}  // namespace
}  // namespace trelmox
