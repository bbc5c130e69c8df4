#pragma once
// Buffered text-mode streams over any byte source or sink, as the C
// runtime's text mode on Windows has them: on writing each line feed becomes
// CR LF; on reading CR LF arrives as a line feed, a CR that no line feed
// follows stays, and a byte 0x1A ends the input. No byte-order mark is read or written.
//
// The per-character calls are inline and touch only the buffer; the source
// or sink is called once per buffer. The streams open nothing themselves:
// platform/text_files.h opens them on files.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/failure.h"
#include "platform/stream/byte_stream.h"

namespace trelmox::platform {

class TextReader {
 public:
  static constexpr int kEnd = -1;

  // The next character (0-255) after the text-mode translation, or kEnd at
  // the end of the input, at a 0x1A byte, or after a read error.
  int Get() {
    if (next_ < end_ && *next_ != '\r' && *next_ != '\x1a') {
      return static_cast<unsigned char>(*next_++);
    }
    return GetSlow();
  }

  // The character Get would return, without consuming it.
  int Peek() {
    if (next_ < end_ && *next_ != '\r' && *next_ != '\x1a') {
      return static_cast<unsigned char>(*next_);
    }
    return PeekSlow();
  }

  // The bytes already buffered after the read position, untranslated. A
  // prefix holding no CR and no 0x1A byte is exactly what Get would return
  // for it, so a caller may take such a prefix at once and Skip it; a CR or
  // 0x1A byte must go through Get. Empty when nothing is buffered.
  std::string_view Buffered() const {
    return {next_, static_cast<std::size_t>(end_ - next_)};
  }
  // Moves the read position over `count` bytes of Buffered().
  void Skip(std::size_t count) { next_ += count; }

  // Buffered(), read on until it holds at least `count` bytes (at most the
  // buffer's 64 KiB) or the input ends: the raw bytes, a 0x1A byte and what
  // follows it included, for a caller that reads lines on its own terms.
  std::string_view Fill(std::size_t count);

  // True once a read error (not the end of the file) has ended the input;
  // failure() says why.
  bool Failed() const { return failed_; }
  const Failure& failure() const { return failure_; }

  explicit TextReader(std::unique_ptr<ByteSource> source);

 private:
  int GetSlow();
  int PeekSlow();
  bool Refill();  // keeps a pending CR at the front of the buffer

  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<char[]> buffer_;
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  bool at_end_ = false;   // no more bytes from the file, or 0x1A seen
  bool failed_ = false;
  Failure failure_;
};

class TextWriter {
 public:
  // The size of the buffer; the sink is called once per buffer.
  static constexpr std::size_t kBufferSize = 64 * 1024;

  // Appends text, each line feed becoming CR LF. Errors are remembered:
  // returns false once any write has failed.
  bool Write(std::string_view text);

  // Appends `line`, which the caller guarantees holds no line feed, and
  // then CR LF, as Write(line) and Write("\n") would: in one copy while the
  // buffer has room, without Write's scan for line feeds. Returns false
  // once any write has failed.
  bool WriteLine(std::string_view line) {
    if (failed_ || kBufferSize - used_ < line.size() + 2) return Write(line) && Write("\n");
    char* const at = buffer_.get() + used_;
    if (!line.empty()) std::memcpy(at, line.data(), line.size());
    at[line.size()] = '\r';
    at[line.size() + 1] = '\n';
    used_ += line.size() + 2;
    return true;
  }

  // Room for a line of `lineSize` bytes and its CR LF at the end of the
  // buffer, for a caller that builds the line in place: null when the
  // buffer has less (or a write has failed), where WriteLine would flush.
  // The caller writes the line there, no line feed in it, and calls EndLine.
  char* LineRoom(std::size_t lineSize) {
    if (failed_ || kBufferSize - used_ < lineSize + 2) return nullptr;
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

  // True while no write has failed.
  bool Ok() const { return !failed_; }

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
