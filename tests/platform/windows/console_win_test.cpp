// Which way the tool's words go on Windows: characters to a console, UTF-8
// bytes to a file or a pipe, seen through replaced console calls.

#include "platform/console_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trelmox::platform {
namespace {

struct Written {
  StandardStream stream = StandardStream::kOutput;
  WideString characters;
  std::string bytes;
  bool asCharacters = false;
};

bool g_console = false;
bool g_fails = false;
std::vector<Written> g_written;

bool FakeIsConsole(StandardStream) { return g_console; }

bool FakeWriteCharacters(StandardStream stream, WideStringView text, Failure* failure) {
  if (g_fails) {
    *failure = {6, nullptr};  // ERROR_INVALID_HANDLE
    return false;
  }
  g_written.push_back({stream, WideString(text), {}, true});
  return true;
}

bool FakeWriteBytes(StandardStream stream, std::string_view bytes, Failure* failure) {
  if (g_fails) {
    *failure = {112, nullptr};  // ERROR_DISK_FULL
    return false;
  }
  g_written.push_back({stream, {}, std::string(bytes), false});
  return true;
}

class ConsoleChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ConsoleSystemCalls();
    ConsoleSystemCalls() = {FakeIsConsole, FakeWriteCharacters, FakeWriteBytes};
    g_console = false;
    g_fails = false;
    g_written.clear();
  }
  void TearDown() override { ConsoleSystemCalls() = saved_; }

 private:
  ConsoleCalls saved_{};
};

TEST_F(ConsoleChoice, AConsoleGetsTheCharactersAndARedirectionTheirUtf8) {
  const struct {
    const char* what;
    std::string text;
    WideString characters;
    std::string utf8;
  } cases[] = {
      {"a name beyond the code page",
       "trelmox: \xE5\x8B\x95\xE7\x94\xBB.vorn: is a folder\n",
       L"trelmox: \u52D5\u753B.vorn: is a folder\n",
       "trelmox: \xE5\x8B\x95\xE7\x94\xBB.vorn: is a folder\n"},
      {"a name quoted from a 1252 file, after a UTF-8 line",
       "\xC3\xA9\nFile \"caf\xE9\"\n", L"\u00E9\nFile \"caf\u00E9\"\n",
       "\xC3\xA9\nFile \"caf\xC3\xA9\"\n"},
      {"a lone surrogate of a file name", "\xED\xA0\xBC.csv", WideString{0xD83C} + L".csv",
       "\xED\xA0\xBC.csv"},
  };
  for (const auto& c : cases) {
    for (const bool console : {true, false}) {
      g_console = console;
      g_written.clear();
      Failure failure;
      ASSERT_TRUE(WriteToStandardStream(StandardStream::kError, c.text, &failure)) << c.what;
      ASSERT_EQ(g_written.size(), 1u) << c.what;
      EXPECT_EQ(g_written[0].stream, StandardStream::kError) << c.what;
      EXPECT_EQ(g_written[0].asCharacters, console) << c.what;
      if (console) {
        EXPECT_EQ(g_written[0].characters, c.characters) << c.what;
      } else {
        EXPECT_EQ(g_written[0].bytes, c.utf8) << c.what;
      }
    }
  }
}

TEST_F(ConsoleChoice, AFailedWriteSaysWhy) {
  g_fails = true;
  for (const bool console : {true, false}) {
    g_console = console;
    Failure failure;
    EXPECT_FALSE(WriteToStandardStream(StandardStream::kOutput, "text\n", &failure));
    EXPECT_EQ(failure.code, console ? 6 : 112);
  }
}

}  // namespace
}  // namespace trelmox::platform
