// The slow paths of the text-mode streams: refilling and flushing the buffers
// and the CR and 0x1A translation.

#include "platform/text_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace trelmox::platform {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

constexpr char kCtrlZ = '\x1a';

// An open file as the source or sink of a text stream.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(File file) : file_(std::move(file)) {}
  std::ptrdiff_t Read(void* buffer, std::size_t size) override { return file_.Read(buffer, size); }

 private:
  File file_;
};

class FileSink final : public ByteSink {
 public:
  explicit FileSink(File file) : file_(std::move(file)) {}
  bool Write(const void* data, std::size_t size) override {
    if (file_.Write(data, size)) return true;
    failure_ = LastFileFailure();
    return false;
  }
  bool Close() override {
    if (file_.Close()) return true;
    failure_ = LastFileFailure();
    return false;
  }
  std::string Failure() const override { return failure_; }

 private:
  File file_;
  std::string failure_;
};

// The new content of a file being replaced: Close puts it in place.
class ReplacementSink final : public ByteSink {
 public:
  bool Begin(const std::string& path) { return replacement_.Begin(path); }
  bool Write(const void* data, std::size_t size) override {
    return replacement_.Write(data, size);
  }
  bool Close() override { return replacement_.Commit(); }
  std::string Failure() const override { return replacement_.Failure(); }

 private:
  FileReplacement replacement_;
};

}  // namespace

std::unique_ptr<TextReader> TextReader::Open(const std::string& path) {
  File file;
  if (!File::OpenForReading(path, &file)) return nullptr;
  return std::make_unique<TextReader>(std::make_unique<FileSource>(std::move(file)));
}

TextReader::TextReader(std::unique_ptr<ByteSource> source)
    : source_(std::move(source)), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {
  next_ = buffer_.get();
  end_ = buffer_.get();
}

bool TextReader::Refill() {
  if (at_end_) return false;
  // Unread bytes (at most a CR waiting for its successor) move to the front.
  char* const start = buffer_.get();
  const auto pending = static_cast<std::size_t>(end_ - next_);
  if (pending > 0 && next_ != start) std::memmove(start, next_, pending);
  next_ = start;
  end_ = start + pending;
  const std::ptrdiff_t count = source_->Read(start + pending, kBufferSize - pending);
  if (count > 0) {
    end_ += count;
    return true;
  }
  at_end_ = true;
  if (count < 0) {
    // A read error ends the input at once, pending bytes included.
    failed_ = true;
    end_ = next_;
  }
  return false;
}

int TextReader::PeekSlow() {
  if (next_ == end_ && !Refill()) return kEnd;
  if (*next_ == kCtrlZ) {
    // Ctrl-Z ends the input for good; whatever follows is never read.
    at_end_ = true;
    next_ = end_;
    return kEnd;
  }
  if (*next_ != '\r') return static_cast<unsigned char>(*next_);
  // A CR needs the byte after it, which may still be in the file.
  if (next_ + 1 == end_) Refill();
  if (next_ == end_) return kEnd;  // a read error took the CR with it
  return (next_ + 1 < end_ && next_[1] == '\n') ? '\n' : '\r';
}

int TextReader::GetSlow() {
  const int c = PeekSlow();
  if (c == kEnd) return kEnd;
  // A CR LF pair is two bytes for one character.
  next_ += (c == '\n' && *next_ == '\r') ? 2 : 1;
  return c;
}

std::unique_ptr<TextWriter> TextWriter::Open(const std::string& path) {
  File file;
  if (!File::OpenForWriting(path, &file)) return nullptr;
  return std::make_unique<TextWriter>(std::make_unique<FileSink>(std::move(file)));
}

std::unique_ptr<TextWriter> TextWriter::OpenReplacing(const std::string& path,
                                                      std::string* failure) {
  auto sink = std::make_unique<ReplacementSink>();
  if (!sink->Begin(path)) {
    *failure = sink->Failure();
    return nullptr;
  }
  return std::make_unique<TextWriter>(std::move(sink));
}

std::unique_ptr<TextWriter> TextWriter::OpenInPlace(const std::string& path, std::string* failure) {
  File file;
  if (!File::OpenForWriting(path, &file)) {
    *failure = LastFileFailure();
    return nullptr;
  }
  return std::make_unique<TextWriter>(std::make_unique<FileSink>(std::move(file)));
}

std::unique_ptr<TextWriter> TextWriter::OpenStandardOutput() {
  File file;
  if (!File::OpenStandardOutput(&file)) return nullptr;
  return std::make_unique<TextWriter>(std::make_unique<FileSink>(std::move(file)));
}

TextWriter::TextWriter(std::unique_ptr<ByteSink> sink)
    : sink_(std::move(sink)), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

TextWriter::~TextWriter() {
  // The buffered text goes to the sink, but the sink is not completed: a
  // file closes quietly, a replacement that was never closed is given up.
  if (sink_) Flush();
}

bool TextWriter::Write(std::string_view text) {
  if (failed_) return false;
  char* const buffer = buffer_.get();
  while (!text.empty()) {
    // Room for a CR LF pair keeps the translation in one place.
    if (kBufferSize - used_ < 2 && !Flush()) return false;
    // Copy up to the next line feed in one piece; at most room - 1 bytes, so
    // that a line feed found among them still has room for its CR LF.
    const std::size_t take = std::min(text.size(), kBufferSize - used_ - 1);
    const void* feed = std::memchr(text.data(), '\n', take);
    const std::size_t run =
        feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - text.data()) : take;
    std::memcpy(buffer + used_, text.data(), run);
    used_ += run;
    text.remove_prefix(run);
    if (feed) {
      buffer[used_++] = '\r';
      buffer[used_++] = '\n';
      text.remove_prefix(1);
    }
  }
  return true;
}

bool TextWriter::Flush() {
  if (used_ == 0 || failed_) {
    used_ = 0;
    return !failed_;
  }
  if (!sink_ || !sink_->Write(buffer_.get(), used_)) failed_ = true;
  used_ = 0;
  return !failed_;
}

bool TextWriter::Close() {
  if (!sink_) return false;
  Flush();
  // A sink whose content failed is dropped without completing it.
  if (failed_ || !sink_->Close()) failed_ = true;
  failure_ = sink_->Failure();
  sink_.reset();
  return !failed_;
}

}  // namespace trelmox::platform
