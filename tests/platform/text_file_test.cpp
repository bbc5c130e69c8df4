/*
 * Tests a TextReader that drops the CR of each CR LF pair and stops at a Ctrl-Z byte, and a
 * TextWriter that turns each LF into CR LF, against real files in a temporary directory. ReadText
 * pulls a whole file through Peek and Get, and TranslateForReading gives the same translation done
 * plainly as the expected answer. A FaultInjector caps or fails read, write, close and other
 * system calls so that buffer boundaries and failure paths are reached. Holds taken by readers are
 * checked from a forked process.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>

#include "support/fault_injector.h"
#include "support/temp_dir.h"

namespace trelmox::platform {
namespace {

using testing::Call;
using testing::FaultInjector;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// The size that the boundary tests count against: a tail placed after kBuffer - 1 plain bytes
// starts on the last byte of the first 64 KiB.
constexpr std::size_t kBuffer = 64 * 1024;

// Reads one character per step until kEnd. When `failed` is given, the reader's failure state is
// handed back instead of being expected false.
std::string ReadText(const std::string& path, bool* failed = nullptr) {
  std::unique_ptr<TextReader> reader = TextReader::Open(path);
  EXPECT_NE(reader, nullptr);
  if (!reader) return {};
  std::string text;
  for (;;) {
    // Peek comes before each Get, so every character is checked to be announced exactly as it is
    // then taken.
    const int peeked = reader->Peek();
    const int c = reader->Get();
    EXPECT_EQ(peeked, c) << "at " << text.size();
    if (c == TextReader::kEnd) break;
    text += static_cast<char>(c);
  }
  EXPECT_EQ(reader->Get(), TextReader::kEnd);  // the end stays the end
  if (failed != nullptr) {
    *failed = reader->Failed();
  } else {
    EXPECT_FALSE(reader->Failed());
  }
  return text;
}

// The text-mode translation written out plainly, to check the reader's
// buffered version against.
std::string TranslateForReading(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A Ctrl-Z ends the text even with bytes after it, so "a\x1a" followed by "b\r\n" gives "a".
    if (bytes[i] == '\x1a') break;
    // Only a CR directly followed by LF is dropped: in "a\r\r\nb" the CR at index 1 is kept and
    // the one at index 2 is dropped, giving "a\r\nb".
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

TEST(TextReader, TranslatesLineEnds) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"", ""},
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\nb", "a\nb"},
      {"a\rb", "a\rb"},  // a lone CR stays
      {"a\r\r\nb", "a\r\nb"},
      {"\n\r", "\n\r"},
      {"a\r", "a\r"},                         // CR at the end of the file
      {std::string("a\x1a") + "b\r\n", "a"},  // Ctrl-Z ends the input
      {"\x1a", ""},
      {"a\r\x1a\n", "a\r"},
      {std::string("\0\xff\x80", 3), std::string("\0\xff\x80", 3)},
  };
  // One file, rewritten for each case.
  TempDir dir;
  for (const Case& c : cases) {
    WriteBytes(dir.File("t"), c.bytes);
    EXPECT_EQ(ReadText(dir.File("t")), c.text) << ::testing::PrintToString(c.bytes);
  }
}

TEST(TextReader, CrAtTheBufferBoundary) {
  struct Case {
    std::string tail;  // after kBuffer - 1 plain bytes
    std::string text;
  };
  const Case cases[] = {
      {"\r\ny", "\ny"}, {"\ry", "\ry"}, {"\r", "\r"}, {"\r\r\n", "\r\n"}, {"\r\x1a", "\r"},
  };
  TempDir dir;
  // This lead puts the tail's first byte at index kBuffer - 1, so a CR there must wait for the
  // next read to learn whether an LF follows.
  const std::string lead(kBuffer - 1, 'x');
  for (const Case& c : cases) {
    WriteBytes(dir.File("t"), lead + c.tail);
    EXPECT_EQ(ReadText(dir.File("t")), lead + c.text) << ::testing::PrintToString(c.tail);
  }
}

TEST(TextReader, MatchesThePlainTranslationForAnyReadSizes) {
  // A fixed seed keeps the same bytes on every run.
  std::mt19937 random(7);
  // CR and LF appear twice each, so CR LF pairs, lone CRs and CR CR LF runs are all frequent.
  const char alphabet[] = {'a', '\r', '\n', '\r', '\n'};
  std::string bytes;
  for (std::size_t i = 0; i < 3 * kBuffer + 17; ++i) bytes += alphabet[random() % sizeof alphabet];
  TempDir dir;
  WriteBytes(dir.File("t"), bytes);
  const std::string expected = TranslateForReading(bytes);
  EXPECT_EQ(ReadText(dir.File("t")), expected);
  // Reads capped at 1 to 3 bytes split almost every CR from its LF; 4093 splits the pairs at other
  // places.
  for (const std::size_t limit : {1u, 2u, 3u, 4093u}) {
    FaultInjector faults;
    faults.LimitReads(limit);
    EXPECT_EQ(ReadText(dir.File("t")), expected) << "reads of " << limit;
  }
}

TEST(TextReader, ReadErrorEndsTheInputAndIsReported) {
  TempDir dir;
  // A CR waits at the boundary when the second read fails: it goes too.
  WriteBytes(dir.File("t"), std::string(kBuffer - 1, 'x') + "\r\nmore");
  FaultInjector faults;
  faults.FailNth(Call::kRead, 2, EIO);
  bool failed = false;
  // Only the lead comes back: the waiting CR and everything after it are lost with the failed
  // read.
  EXPECT_EQ(ReadText(dir.File("t"), &failed), std::string(kBuffer - 1, 'x'));
  EXPECT_TRUE(failed);
}

TEST(TextReader, OpensOnlyReadableFiles) {
  TempDir dir;
  EXPECT_EQ(TextReader::Open(dir.File("missing")), nullptr);
  // A directory opens for no reader.
  EXPECT_EQ(TextReader::Open(dir.path()), nullptr);
}

TEST(TextWriter, TurnsLineFeedsIntoCrLf) {
  TempDir dir;
  std::unique_ptr<TextWriter> writer = TextWriter::Open(dir.File("t"));
  ASSERT_NE(writer, nullptr);
  EXPECT_TRUE(writer->Write("a\nb"));
  EXPECT_TRUE(writer->Write("\n\n"));
  EXPECT_TRUE(writer->Write(""));
  // A CR already before an LF is kept, so "\r\n" becomes "\r\r\n"; NUL and Ctrl-Z pass through
  // unchanged, giving 13 bytes in all.
  EXPECT_TRUE(writer->Write(std::string("\r\n\0\x1a", 4)));
  EXPECT_TRUE(writer->Close());
  EXPECT_EQ(ReadBytes(dir.File("t")), std::string("a\r\nb\r\n\r\n\r\r\n\0\x1a", 13));
}

TEST(TextWriter, LargeOutputAcrossBuffers) {
  std::mt19937 random(11);
  std::string text;
  std::string expected;
  for (std::size_t i = 0; i < 3 * kBuffer; ++i) {
    const char c = (random() % 3 == 0) ? '\n' : 'z';
    text += c;
    expected += c == '\n' ? "\r\n" : "z";
  }
  TempDir dir;
  {
    FaultInjector faults;
    faults.LimitWrites(1000);  // short writes are continued
    std::unique_ptr<TextWriter> writer = TextWriter::Open(dir.File("t"));
    ASSERT_NE(writer, nullptr);
    // Pieces of assorted sizes, so that CR LF pairs meet the buffer's end.
    std::size_t done = 0;
    while (done < text.size()) {
      // A piece may be zero bytes, so empty writes happen here too.
      const std::size_t piece = std::min<std::size_t>(random() % 5000, text.size() - done);
      ASSERT_TRUE(writer->Write(std::string_view(text).substr(done, piece)));
      done += piece;
    }
    ASSERT_TRUE(writer->Close());
  }
  EXPECT_EQ(ReadBytes(dir.File("t")), expected);
  // Reading it back undoes the writer's translation exactly.
  EXPECT_EQ(ReadText(dir.File("t")), text);
}

TEST(TextWriter, FullDeviceFailsOnClose) {
  // /dev/full opens, and on Linux every write to it fails with ENOSPC.
  std::unique_ptr<TextWriter> writer = TextWriter::Open("/dev/full");
  ASSERT_NE(writer, nullptr);
  // Its result is left unchecked, since the short line only fills the buffer and meets no write
  // yet.
  writer->Write("buffered, so not yet failed\n");
  EXPECT_FALSE(writer->Close());
  EXPECT_FALSE(writer->Ok());
}

TEST(TextWriter, WriteErrorsAreSticky) {
  TempDir dir;
  FaultInjector faults;
  std::unique_ptr<TextWriter> writer = TextWriter::Open(dir.File("t"));
  ASSERT_NE(writer, nullptr);
  faults.FailNth(Call::kWrite, 1, ENOSPC);
  // More than kBuffer bytes forces a write call, which is the one set to fail.
  EXPECT_FALSE(writer->Write(std::string(kBuffer + 1, 'a')));
  EXPECT_FALSE(writer->Ok());
  EXPECT_FALSE(writer->Write("b"));
  EXPECT_FALSE(writer->Close());
  EXPECT_EQ(faults.Count(Call::kWrite), 1);  // nothing written after the failure
}

TEST(TextWriter, CloseReportsAFailedClose) {
  TempDir dir;
  FaultInjector faults;
  std::unique_ptr<TextWriter> writer = TextWriter::Open(dir.File("t"));
  ASSERT_NE(writer, nullptr);
  EXPECT_TRUE(writer->Write("x\n"));
  faults.FailNth(Call::kClose, 1, EIO);
  EXPECT_FALSE(writer->Close());
  // The data reached the file before the close failed.
  EXPECT_EQ(ReadBytes(dir.File("t")), "x\r\n");
}

TEST(TextWriter, DestructorFlushesAndReleasesTheFile) {
  TempDir dir;
  // The writer is a temporary, destroyed at the end of this statement with its text unwritten.
  TextWriter::Open(dir.File("t"))->Write("kept\n");
  EXPECT_EQ(ReadBytes(dir.File("t")), "kept\r\n");
  EXPECT_NE(TextWriter::Open(dir.File("t")), nullptr);  // no hold left behind
}

TEST(TextWriter, HeldFileIsNeitherOpenedNorEmptied) {
  TempDir dir;
  WriteBytes(dir.File("t"), "old");
  std::unique_ptr<TextReader> reader = TextReader::Open(dir.File("t"));
  ASSERT_NE(reader, nullptr);
  // Holds keep other processes out.
  const pid_t child = fork();
  // The child exits 0 when the writer is refused; _exit skips the parent's exit handlers and test
  // framework teardown in the child.
  if (child == 0) _exit(TextWriter::Open(dir.File("t")) == nullptr ? 0 : 1);
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer opened a held file";
  // The refused open did not truncate the file.
  EXPECT_EQ(ReadBytes(dir.File("t")), "old");
  EXPECT_EQ(TextWriter::Open(dir.path()), nullptr);
}

}  // namespace
}  // namespace trelmox::platform
