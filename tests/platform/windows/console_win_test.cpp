// Which way the tool's words go on Windows: characters to a console, UTF-8
// bytes to a file or a pipe, seen through replaced console calls.

#include "platform/console_win.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/file.h"
#include "support/temp_dir.h"

namespace trelmox::platform {
namespace {

using testing::TempDir;

// One record of what a fake received. The console path fills only characters, and the byte path
// fills only bytes and stream. asCharacters tells which path was taken.
struct Written {
  // The character fake always records kOutput because it is given no stream, so stream is checked
  // only for byte writes.
  StandardStream stream = StandardStream::kOutput;  // of bytes
  WideString characters;
  std::string bytes;
  bool asCharacters = false;
};

// These globals are shared between the fakes and the tests. g_console is what FakeIsConsole
// reports, and g_fails makes both writers fail. SetUp resets all three.
bool g_console = false;
bool g_fails = false;
std::vector<Written> g_written;

bool FakeIsConsole(os::Handle) { return g_console; }

bool FakeWriteCharacters(os::Handle, WideStringView text, Failure* failure) {
  if (g_fails) {
    *failure = {6};  // ERROR_INVALID_HANDLE
    return false;
  }
  g_written.push_back({StandardStream::kOutput, WideString(text), {}, true});
  return true;
}

bool FakeWriteBytes(StandardStream stream, std::string_view bytes, Failure* failure) {
  if (g_fails) {
    *failure = {112};  // ERROR_DISK_FULL
    return false;
  }
  g_written.push_back({stream, {}, std::string(bytes), false});
  return true;
}

class ConsoleChoice : public ::testing::Test {
 protected:
  // The real table is saved before the fakes replace it, so that TearDown can put it back for
  // later tests.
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
      {"a path beyond the code page and a name quoted from a 1252 file",
       "trelmox: \xE5\x8B\x95.csv: File \"" + UnmarkedToUtf8("caf\xE9") + "\"\n",
       L"trelmox: \u52D5.csv: File \"caf\u00E9\"\n", "trelmox: \xE5\x8B\x95.csv: File \"caf\xC3\xA9\"\n"},
      {"a line of no path text, after one that is", "\xC3\xA9\nab\xE9\n", L"\u00E9\n???\n",
       "\xC3\xA9\n???\n"},
      {"a lone surrogate of a file name", "\xED\xA0\xBC.csv", WideString{0xD83C} + L".csv",
       "\xED\xA0\xBC.csv"},
  };
  for (const auto& c : cases) {
    for (const bool console : {true, false}) {
      g_console = console;
      g_written.clear();
      Failure failure;
      ASSERT_TRUE(WriteToStandardStream(StandardStream::kError, c.text, &failure)) << c.what;
      // Each of these texts must reach the system in exactly one write.
      ASSERT_EQ(g_written.size(), 1u) << c.what;
      EXPECT_EQ(g_written[0].asCharacters, console) << c.what;
      if (console) {
        EXPECT_EQ(g_written[0].characters, c.characters) << c.what;
      } else {
        EXPECT_EQ(g_written[0].stream, StandardStream::kError) << c.what;
        EXPECT_EQ(g_written[0].bytes, c.utf8) << c.what;
      }
    }
  }
}

// The failure code is whichever fake's code was returned. That shows the path IsConsole chose, and
// that the system's code comes back unchanged.
TEST_F(ConsoleChoice, AFailedWriteSaysWhy) {
  g_fails = true;
  for (const bool console : {true, false}) {
    g_console = console;
    Failure failure;
    EXPECT_FALSE(WriteToStandardStream(StandardStream::kOutput, "text\n", &failure));
    EXPECT_EQ(failure.code, console ? 6 : 112);
  }
}

// An export to a console (CON) is shown as characters, its encoding told by
// the byte-order mark, a character cut between two writes whole.
TEST_F(ConsoleChoice, AnExportToAConsoleShowsItsNames) {
  TempDir dir;
  const struct {
    const char* what;
    std::string first;
    std::string second;
    WideString shown;
  } cases[] = {
      {"UTF-8 after a mark", "\xEF\xBB\xBF" "File\r\n\"Caf\xC3", "\xA9 \xE5\x8B\x95\"\r\n",
       L"File\r\n\"Caf\u00E9 \u52D5\"\r\n"},
      {"the ANSI code page", "File\r\n\"Caf", "\xE9\"\r\n", L"File\r\n\"Caf\u00E9\"\r\n"},
  };
  for (const auto& c : cases) {
    g_console = true;
    g_written.clear();
    File file;
    Failure failure;
    ASSERT_TRUE(File::OpenForWriting(dir.File("shown.csv"), std::nullopt, &file, &failure));
    std::unique_ptr<ByteSink> sink;
    ASSERT_TRUE(ConsoleSinkFor(&file, &sink)) << c.what;
    // In the UTF-8 case the first write ends after 0xC3, the lead byte of é. The expected text
    // still holds é whole, so the sink must carry that byte into the second write.
    ASSERT_TRUE(sink->Write(c.first.data(), c.first.size(), &failure)) << c.what;
    ASSERT_TRUE(sink->Write(c.second.data(), c.second.size(), &failure)) << c.what;
    ASSERT_TRUE(sink->Close(&failure)) << c.what;
    WideString shown;
    // The records are joined because the test does not fix how many character writes each sink
    // write makes.
    for (const Written& w : g_written) shown += w.characters;
    EXPECT_EQ(shown, c.shown) << c.what;
  }
  // Anything else keeps its file for the bytes.
  g_console = false;
  File file;
  Failure failure;
  ASSERT_TRUE(File::OpenForWriting(dir.File("plain.csv"), std::nullopt, &file, &failure));
  std::unique_ptr<ByteSink> sink;
  // When the handle is no console, ConsoleSinkFor returns false, leaves the file open and sets no
  // sink.
  EXPECT_FALSE(ConsoleSinkFor(&file, &sink));
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(sink, nullptr);
}

}  // namespace
}  // namespace trelmox::platform
