// The text-mode streams over the Windows files: CR LF and 0x1A as the C
// runtime's text mode has them, across the buffer's edge, and the holds the
// streams take.

#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace trelmox::platform {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Checks that the text streams follow the C runtime's text-mode rules. TextWriter turns each LF
// into CR LF without looking at a CR before it. TextReader turns CR LF back into LF, keeps a lone
// CR and stops at 0x1A. ReadText drains a reader through Get until kEnd, then checks it did not
// fail. The holds are tested both ways: readers share a file, and an open writer shuts out readers
// and other writers.
constexpr std::size_t kBuffer = 64 * 1024;

std::string ReadText(const std::string& path) {
  std::unique_ptr<TextReader> reader = TextReader::Open(path);
  EXPECT_NE(reader, nullptr);
  if (!reader) return {};
  std::string text;
  // Get hands back one byte at a time until kEnd; the cast back to char keeps high bytes such as
  // 0xFF as they were, which the last non-empty reader case checks.
  for (int c = reader->Get(); c != TextReader::kEnd; c = reader->Get()) {
    text += static_cast<char>(c);
  }
  EXPECT_FALSE(reader->Failed());
  return text;
}

TEST(TextWriterWin, LineFeedsBecomeCrLf) {
  TempDir dir;
  const std::string path = dir.File("out.csv");
  std::unique_ptr<TextWriter> writer = TextWriter::Open(path);
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(writer->Write("a,b\nc\r\n\n"));
  ASSERT_TRUE(writer->Write("\xE9\x1a"));
  ASSERT_TRUE(writer->Close());
  // The CR already in "c\r\n" is kept and its LF still gets a CR of its own, hence "\r\r\n"; 0x1A
  // is written through rather than ending the output.
  EXPECT_EQ(ReadBytes(path), "a,b\r\nc\r\r\n\r\n\xE9\x1a");
}

TEST(TextReaderWin, TranslatesCrLfAndStopsAtCtrlZ) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb\r", "a\rb\r"},         // a CR alone stays
      {"a\r\r\nb", "a\r\nb"},
      {"a\nb", "a\nb"},
      {"ab\x1a" "cd\r\n", "ab"},    // 0x1A ends the input
      {"\r\x1a\n", "\r"},
      {"\xE9\xFF\x80", "\xE9\xFF\x80"},
      {"", ""},
  };
  TempDir dir;
  const std::string path = dir.File("in.csv");
  for (const auto& c : cases) {
    WriteBytes(path, c.bytes);
    EXPECT_EQ(ReadText(path), c.text) << c.bytes;
  }
}

TEST(TextReaderWin, CrLfAcrossTheBufferEdge) {
  TempDir dir;
  const std::string path = dir.File("big.csv");
  // The CR is the buffer's last byte, its LF the next buffer's first.
  std::string bytes(kBuffer - 1, 'x');
  bytes += "\r\n";
  bytes += std::string(kBuffer, 'y');
  // The final lone CR, at the very end of the file, has no LF to join and comes through unchanged.
  bytes += "\r\nend\r";
  WriteBytes(path, bytes);
  std::string expected(kBuffer - 1, 'x');
  expected += "\n" + std::string(kBuffer, 'y') + "\nend\r";
  EXPECT_EQ(ReadText(path), expected);
}

TEST(TextStreamsWin, ReaderAndWriterExcludeEachOther) {
  TempDir dir;
  const std::string path = dir.File("list.csv");
  WriteBytes(path, "kept\r\n");
  {
    std::unique_ptr<TextReader> reader = TextReader::Open(path);
    ASSERT_NE(reader, nullptr);
    // While a reader is open, a second reader is let in but a writer is refused.
    EXPECT_NE(TextReader::Open(path), nullptr);
    EXPECT_EQ(TextWriter::Open(path), nullptr);
  }
  EXPECT_EQ(ReadBytes(path), "kept\r\n");
  std::unique_ptr<TextWriter> writer = TextWriter::Open(path);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(TextReader::Open(path), nullptr);
  EXPECT_EQ(TextWriter::Open(path), nullptr);
  ASSERT_TRUE(writer->Write("new\n"));
  ASSERT_TRUE(writer->Close());
  EXPECT_EQ(ReadText(path), "new\n");
  EXPECT_EQ(TextReader::Open(dir.File("missing.csv")), nullptr);
}

}  // namespace
}  // namespace trelmox::platform
