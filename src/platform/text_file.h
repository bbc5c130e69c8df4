#pragma once
// Buffered text-mode streams over File, as the C runtime's text mode on
// Windows has them: on writing each line feed becomes CR LF; on reading CR LF
// arrives as a line feed, a CR that no line feed follows stays, and a byte
// 0x1A ends the input. No byte-order mark is read or written.
//
// The per-character calls are inline and touch only the buffer; the system is
// called once per buffer.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_stream.h"
#include "platform/file_system.h"

namespace trelmox::platform {

class TextReader {
 public:
  static constexpr int kEnd = -1;

  // Opens `path` for reading (shared with other readers, never with a
  // writer); null when it cannot be opened.
  static std::unique_ptr<TextReader> Open(const std::string& path);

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

  // True once a read error (not the end of the file) has ended the input.
  bool Failed() const { return failed_; }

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
};

class TextWriter {
 public:
  // Opens `path` for writing, created or emptied and held exclusively; null
  // when it cannot be opened.
  static std::unique_ptr<TextWriter> Open(const std::string& path);

  // Writes a new content for the regular (or not yet existing) file `path`
  // through the replace protocol: Close puts it in place whole; a writer
  // destroyed unclosed, or whose writes failed, leaves the old file as it
  // was. Null, with `*failure` in words, when the replacement cannot begin.
  static std::unique_ptr<TextWriter> OpenReplacing(const std::string& path, std::string* failure);

  // Writes the existing device, pipe or FIFO `path` in place. Null, with
  // `*failure` in words, when it cannot be opened.
  static std::unique_ptr<TextWriter> OpenInPlace(const std::string& path, std::string* failure);

  // Writes through standard output, as the shell opened it (appending after
  // ">>"). Null when standard output is not open.
  static std::unique_ptr<TextWriter> OpenStandardOutput();

  // Appends text, each line feed becoming CR LF. Errors are remembered:
  // returns false once any write has failed.
  bool Write(std::string_view text);

  // Flushes and closes; false when any write, the flush or the close failed.
  bool Close();

  // True while no write has failed.
  bool Ok() const { return !failed_; }

  // Why the output failed, in words, when its sink can tell; empty otherwise.
  std::string Failure() const { return sink_ ? sink_->Failure() : failure_; }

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
  std::string failure_;  // the sink's words, kept once it is gone
};

}  // namespace trelmox::platform
