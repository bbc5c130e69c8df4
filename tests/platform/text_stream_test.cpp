// The text streams over memory: the same source on every system (the Windows
// build runs it under Wine too).

#include "platform/stream/text_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/memory_stream.h"

namespace trelmox::platform {
namespace {

constexpr std::size_t kBuffer = 64 * 1024;
// Error numbers the test sources and sinks fail with, each its own, so that
// a test sees whose failure reached it.
constexpr long kReadError = 5;
constexpr long kDiskFull = 28;
constexpr long kCloseError = 55;

// Everything `reader` gives, taken in pieces of `count` bytes at most, each
// Fill checked to give what it promises.
std::string ReadAll(TextReader& reader, std::size_t count = 1) {
  std::string text;
  for (;;) {
    const std::string_view bytes = reader.Fill(count);
    if (bytes.empty()) break;
    EXPECT_TRUE(bytes.size() >= std::min(count, kBuffer) || reader.Fill(bytes.size() + 1) == bytes)
        << "a short Fill before the end, at " << text.size();
    const std::size_t take = std::min(count, bytes.size());
    text.append(bytes.substr(0, take));
    reader.Skip(take);
  }
  EXPECT_TRUE(reader.Fill(1).empty());  // the end stays the end
  return text;
}

std::string ReadText(const std::string& bytes, std::size_t maxRead = static_cast<std::size_t>(-1),
                     std::size_t count = 1) {
  TextReader reader(std::make_unique<testing::MemorySource>(bytes, maxRead));
  std::string text = ReadAll(reader, count);
  EXPECT_FALSE(reader.Failed());
  return text;
}

// The reader changes no byte: line ends, 0x1A and NUL bytes are the line
// reader's to judge.
TEST(TextReader, GivesTheBytesAsTheyAre) {
  const std::string cases[] = {
      "",
      "a\r\nb\r\n",
      "a\rb\n\r",
      std::string("a\x1a") + "b\r\n",
      std::string("\0\xff\x80\xe9\x1a", 5),
  };
  for (const std::string& bytes : cases) {
    EXPECT_EQ(ReadText(bytes), bytes) << ::testing::PrintToString(bytes);
  }
}

// A Fill that asks for more than the buffer holds after the read position
// gives the bytes left and the next ones in one piece.
TEST(TextReader, FillJoinsTheBytesLeftToTheNextRead) {
  const std::string bytes = std::string(kBuffer - 1, 'x') + "\r\nyz";
  TextReader reader(std::make_unique<testing::MemorySource>(bytes));
  ASSERT_EQ(reader.Fill(1).size(), kBuffer);
  reader.Skip(kBuffer - 2);
  EXPECT_EQ(reader.Fill(5), "x\r\nyz");
  reader.Skip(5);
  EXPECT_TRUE(reader.Fill(1).empty());
}

TEST(TextReader, GivesEveryByteForAnyReadAndFillSizes) {
  std::mt19937 random(7);
  const char alphabet[] = {'a', '\r', '\n', '\x1a', '\0'};
  std::string bytes;
  for (std::size_t i = 0; i < 3 * kBuffer + 17; ++i) bytes += alphabet[random() % sizeof alphabet];
  const std::size_t reads[] = {1, 2, 3, 4093, 16 * kBuffer};
  const std::size_t fills[] = {1, 1003, 2 * kBuffer};
  for (const std::size_t limit : reads) {
    for (const std::size_t count : fills) {
      EXPECT_EQ(ReadText(bytes, limit, count), bytes) << "reads of " << limit << ", fills of " << count;
    }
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
  // The bytes left unread when the next read fails go too: a text cut
  // short is no text.
  const std::string lead(kBuffer - 1, 'x');
  TextReader reader(std::make_unique<FailingSource>(lead + "\r", kBuffer));
  ASSERT_EQ(reader.Fill(1).size(), kBuffer);
  reader.Skip(kBuffer - 1);
  EXPECT_TRUE(reader.Fill(2).empty());
  EXPECT_TRUE(reader.Failed());
  EXPECT_EQ(reader.failure().code, kReadError);
  EXPECT_TRUE(reader.Fill(1).empty());
}

TEST(TextWriter, TurnsLineFeedsIntoCrLf) {
  std::string bytes;
  std::unique_ptr<TextWriter> writer = testing::WriteToMemory(&bytes);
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
  std::unique_ptr<TextWriter> writer = testing::WriteToMemory(&bytes);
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

// A line built in the buffer's room, or written through Write where there
// is none, hands the sink the same pieces as the line and its line feed
// written through Write: lines of every length up to past a buffer, so that
// some meet the buffer's end at every distance.
TEST(TextWriter, ALineBuiltInPlaceGivesTheSinkWhatWriteWould) {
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
  std::vector<std::string> byWrite;
  {
    TextWriter writer(std::make_unique<PieceSink>(&byWrite));
    for (const std::string& line : lines) ASSERT_TRUE(writer.Write(line) && writer.Write("\n"));
    Failure failure;
    ASSERT_TRUE(writer.Close(&failure));
  }
  // Built in place where the buffer has room, as the row writer does.
  std::vector<std::string> inPlace;
  int builtInPlace = 0;
  {
    TextWriter writer(std::make_unique<PieceSink>(&inPlace));
    for (const std::string& line : lines) {
      if (char* const room = writer.LineRoom(line.size())) {
        std::copy(line.begin(), line.end(), room);
        writer.EndLine(line.size());
        ++builtInPlace;
      } else {
        ASSERT_TRUE(writer.Write(line) && writer.Write("\n"));
      }
    }
    Failure failure;
    ASSERT_TRUE(writer.Close(&failure));
  }
  EXPECT_GT(byWrite.size(), 3u);
  EXPECT_GT(builtInPlace, 3);
  EXPECT_LT(static_cast<std::size_t>(builtInPlace), lines.size());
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
  EXPECT_FALSE(writer.Write("b"));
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
