// The text-mode translation of the streams, over memory: the same source on
// every system (the Windows build runs it under Wine too).

#include "platform/stream/text_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/stream/memory_stream.h"

namespace trelmox::platform {
namespace {

constexpr std::size_t kBuffer = 64 * 1024;
// Error numbers the test sources and sinks fail with, each its own, so that
// a test sees whose failure reached it.
constexpr long kReadError = 5;
constexpr long kDiskFull = 28;
constexpr long kCloseError = 55;

// Everything `reader` gives, Peek checked against Get on the way.
std::string ReadAll(TextReader& reader) {
  std::string text;
  for (;;) {
    const int peeked = reader.Peek();
    const int c = reader.Get();
    EXPECT_EQ(peeked, c) << "at " << text.size();
    if (c == TextReader::kEnd) break;
    text += static_cast<char>(c);
  }
  EXPECT_EQ(reader.Get(), TextReader::kEnd);  // the end stays the end
  return text;
}

std::string ReadText(const std::string& bytes, std::size_t maxRead = static_cast<std::size_t>(-1)) {
  TextReader reader(std::make_unique<MemorySource>(bytes, maxRead));
  std::string text = ReadAll(reader);
  EXPECT_FALSE(reader.Failed());
  return text;
}

// The text-mode translation written out plainly, to check the reader's
// buffered version against.
std::string TranslateForReading(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1a') break;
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
      {"a\r", "a\r"},                         // CR at the end of the input
      {std::string("a\x1a") + "b\r\n", "a"},  // Ctrl-Z ends the input
      {"\x1a", ""},
      {"a\r\x1a\n", "a\r"},
      {std::string("\0\xff\x80\xe9", 4), std::string("\0\xff\x80\xe9", 4)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadText(c.bytes), c.text) << ::testing::PrintToString(c.bytes);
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
  const std::string lead(kBuffer - 1, 'x');
  for (const Case& c : cases) {
    EXPECT_EQ(ReadText(lead + c.tail), lead + c.text) << ::testing::PrintToString(c.tail);
  }
}

TEST(TextReader, MatchesThePlainTranslationForAnyReadSizes) {
  std::mt19937 random(7);
  const char alphabet[] = {'a', '\r', '\n', '\r', '\n'};
  std::string bytes;
  for (std::size_t i = 0; i < 3 * kBuffer + 17; ++i) bytes += alphabet[random() % sizeof alphabet];
  const std::string expected = TranslateForReading(bytes);
  EXPECT_EQ(ReadText(bytes), expected);
  for (const std::size_t limit : {1u, 2u, 3u, 4093u}) {
    EXPECT_EQ(ReadText(bytes, limit), expected) << "reads of " << limit;
  }
}

// Gives its bytes in reads of `piece`, then fails.
class FailingSource final : public ByteSource {
 public:
  FailingSource(std::string bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
  bool Read(void* buffer, std::size_t size, std::size_t* got, Failure* failure) override {
    if (bytes_.empty()) {
      *failure = {kReadError};
      return false;
    }
    *got = std::min({size, piece_, bytes_.size()});
    std::copy_n(bytes_.data(), *got, static_cast<char*>(buffer));
    bytes_.erase(0, *got);
    return true;
  }

 private:
  std::string bytes_;
  std::size_t piece_;
};

TEST(TextReader, ReadErrorEndsTheInputAndSaysWhy) {
  // A CR waits at the boundary when the next read fails: it goes too.
  const std::string lead(kBuffer - 1, 'x');
  TextReader reader(std::make_unique<FailingSource>(lead + "\r", kBuffer));
  EXPECT_EQ(ReadAll(reader), lead);
  EXPECT_TRUE(reader.Failed());
  EXPECT_EQ(reader.failure().code, kReadError);
}

TEST(TextWriter, TurnsLineFeedsIntoCrLf) {
  std::string bytes;
  std::unique_ptr<TextWriter> writer = WriteToMemory(&bytes);
  EXPECT_TRUE(writer->Write("a\nb"));
  EXPECT_TRUE(writer->Write("\n\n"));
  EXPECT_TRUE(writer->Write(""));
  EXPECT_TRUE(writer->Write(std::string("\r\n\0\x1a\xe9", 5)));
  Failure failure;
  EXPECT_TRUE(writer->Close(&failure));
  EXPECT_EQ(bytes, std::string("a\r\nb\r\n\r\n\r\r\n\0\x1a\xe9", 14));
  EXPECT_FALSE(writer->Close(&failure));  // closed once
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
  std::string bytes;
  std::unique_ptr<TextWriter> writer = WriteToMemory(&bytes);
  // Pieces of assorted sizes, so that CR LF pairs meet the buffer's end.
  std::size_t done = 0;
  while (done < text.size()) {
    const std::size_t piece = std::min<std::size_t>(random() % 5000, text.size() - done);
    ASSERT_TRUE(writer->Write(std::string_view(text).substr(done, piece)));
    done += piece;
  }
  Failure failure;
  ASSERT_TRUE(writer->Close(&failure));
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(ReadText(bytes), text);
}

// A sink that keeps each write it is given as a piece of its own.
class PieceSink final : public ByteSink {
 public:
  explicit PieceSink(std::vector<std::string>* pieces) : pieces_(pieces) {}
  bool Write(const void* data, std::size_t size, Failure*) override {
    pieces_->emplace_back(static_cast<const char*>(data), size);
    return true;
  }
  bool Close(Failure*) override { return true; }

 private:
  std::vector<std::string>* pieces_;
};

// A line written whole, or built in the buffer's room, hands the sink the
// same pieces as the line and its line feed written through Write: lines of
// every length up to past a buffer, so that some meet the buffer's end at
// every distance.
TEST(TextWriter, WriteLineGivesTheSinkWhatWriteWould) {
  std::mt19937 random(17);
  std::vector<std::string> lines;
  for (std::size_t total = 0; total < 3 * kBuffer;) {
    const std::size_t length = random() % 8 == 0 ? random() % (kBuffer + 10) : random() % 300;
    std::string line(length, 'q');
    for (char& c : line) c = static_cast<char>("ab\r\x1a\0\xe9"[random() % 6]);
    total += length + 2;
    lines.push_back(std::move(line));
  }
  lines.insert(lines.begin() + 3, std::string());
  std::vector<std::string> byLine;
  std::vector<std::string> byWrite;
  {
    TextWriter writer(std::make_unique<PieceSink>(&byLine));
    for (const std::string& line : lines) ASSERT_TRUE(writer.WriteLine(line));
    Failure failure;
    ASSERT_TRUE(writer.Close(&failure));
  }
  {
    TextWriter writer(std::make_unique<PieceSink>(&byWrite));
    for (const std::string& line : lines) ASSERT_TRUE(writer.Write(line) && writer.Write("\n"));
    Failure failure;
    ASSERT_TRUE(writer.Close(&failure));
  }
  // Built in place where the buffer has room, as the row writer does.
  std::vector<std::string> inPlace;
  {
    TextWriter writer(std::make_unique<PieceSink>(&inPlace));
    for (const std::string& line : lines) {
      if (char* const room = writer.LineRoom(line.size())) {
        std::copy(line.begin(), line.end(), room);
        writer.EndLine(line.size());
      } else {
        ASSERT_TRUE(writer.WriteLine(line));
      }
    }
    Failure failure;
    ASSERT_TRUE(writer.Close(&failure));
  }
  EXPECT_GT(byLine.size(), 3u);
  EXPECT_EQ(byLine, byWrite);
  EXPECT_EQ(inPlace, byWrite);
}

// A sink that takes `room` bytes, fails its writes after that (and its
// close when told to), and counts what is asked of it.
class ShortSink final : public ByteSink {
 public:
  ShortSink(std::size_t room, bool closeFails, int* writes, int* closes)
      : room_(room), closeFails_(closeFails), writes_(writes), closes_(closes) {}
  bool Write(const void*, std::size_t size, Failure* failure) override {
    ++*writes_;
    if (size > room_) {
      *failure = {kDiskFull};
      return false;
    }
    room_ -= size;
    return true;
  }
  bool Close(Failure* failure) override {
    ++*closes_;
    if (closeFails_) *failure = {kCloseError};
    return !closeFails_;
  }

 private:
  std::size_t room_;
  bool closeFails_;
  int* writes_;
  int* closes_;
};

TEST(TextWriter, TheFirstFailureIsKeptAndTheSinkIsNotCompleted) {
  int writes = 0;
  int closes = 0;
  TextWriter writer(std::make_unique<ShortSink>(0, false, &writes, &closes));
  EXPECT_TRUE(writer.Write("buffered, so not yet failed\n"));
  EXPECT_FALSE(writer.Write(std::string(kBuffer + 1, 'a')));
  EXPECT_FALSE(writer.Ok());
  EXPECT_FALSE(writer.Write("b"));
  EXPECT_FALSE(writer.WriteLine("c"));
  EXPECT_EQ(writer.LineRoom(1), nullptr);
  Failure failure;
  EXPECT_FALSE(writer.Close(&failure));
  EXPECT_EQ(failure.code, kDiskFull);
  EXPECT_EQ(writes, 1);  // nothing written after the failure
  EXPECT_EQ(closes, 0);  // a sink whose content failed is dropped, not completed
}

TEST(TextWriter, CloseSaysWhyTheSinkCouldNotBeCompleted) {
  int writes = 0;
  int closes = 0;
  TextWriter writer(std::make_unique<ShortSink>(kBuffer, true, &writes, &closes));
  EXPECT_TRUE(writer.Write("x\n"));
  Failure failure;
  EXPECT_FALSE(writer.Close(&failure));
  EXPECT_EQ(failure.code, kCloseError);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(closes, 1);
}

TEST(TextWriter, AnUnclosedWriterHandsOverItsTextButCompletesNothing) {
  int writes = 0;
  int closes = 0;
  {
    TextWriter writer(std::make_unique<ShortSink>(kBuffer, false, &writes, &closes));
    EXPECT_TRUE(writer.Write("kept\n"));
  }
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(closes, 0);
}

}  // namespace
}  // namespace trelmox::platform
