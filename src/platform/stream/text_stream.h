#pragma once
// Buffered streams of text over any byte source or sink. The reader hands
// out the source's bytes as they are, a buffer at a time, for a caller that
// reads lines on its own terms (text/line_reader.h). The writer writes text
// as Windows programs in text mode do: each line feed becomes CR LF. No
// byte-order mark is read or written.
//
// The source or sink is called once per buffer. The streams open nothing
// themselves: platform/text_files.h opens them on files.

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/failure.h"
#include "platform/stream/byte_stream.h"

namespace trelmox::platform {

// The size of each stream's buffer.
inline constexpr std::size_t kTextBufferSize = 64 * 1024;

class TextReader {
 public:
  // The bytes buffered after the read position, read on until they are at
  // least `count` (at most the buffer's 64 KiB) or the input ends. Empty at
  // the end of the input and after a read error, which drops what was
  // buffered: a text cut short is no text.
  std::string_view Fill(std::size_t count);

  // Moves the read position over `count` bytes of what Fill gave.
  void Skip(std::size_t count) { next_ += count; }

  // True once a read error (not the end of the file) has ended the input;
  // failure() says why.
  bool Failed() const { return failed_; }
  const Failure& failure() const { return failure_; }

  explicit TextReader(std::unique_ptr<ByteSource> source);

 private:
  bool Refill();  // moves the unread bytes to the front of the buffer first

  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<char[]> buffer_;
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  bool at_end_ = false;   // no more bytes from the source
  bool failed_ = false;
  Failure failure_;
};

class TextWriter {
 public:
  // Appends text, each line feed becoming CR LF. Errors are remembered:
  // returns false once any write has failed.
  bool Write(std::string_view text);

  // Room for a line of `lineSize` bytes and its CR LF at the end of the
  // buffer, for a caller that builds the line in place: it writes the line
  // there, no line feed in it, and calls EndLine. Null when the buffer has
  // less (or a write has failed): the line then goes through Write.
  char* LineRoom(std::size_t lineSize) {
    if (failed_ || kTextBufferSize - used_ < lineSize + 2) return nullptr;
    return buffer_.get() + used_;
  }

  // Ends the line of `lineSize` bytes written at LineRoom(lineSize) with CR
  // LF and takes it into the buffer.
  void EndLine(std::size_t lineSize) {
    char* const end = buffer_.get() + used_ + lineSize;
    end[0] = '\r';
    end[1] = '\n';
    used_ += lineSize + 2;
  }

  // Flushes and completes the sink; false, with the first failure (of a
  // write, the flush or the close), when any failed. A writer whose writes
  // failed drops its sink without completing it. Once closed, further
  // closes fail.
  bool Close(Failure* failure);

  explicit TextWriter(std::unique_ptr<ByteSink> sink);
  // An unclosed writer hands its buffered text to its sink and drops it
  // without completing it: a file closes quietly, a replacement is given up
  // and leaves the old file as it was.
  ~TextWriter();

 private:
  bool Flush();

  std::unique_ptr<ByteSink> sink_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
  Failure failure_;  // the first one, kept for Close
};

}  // namespace trelmox::platform
