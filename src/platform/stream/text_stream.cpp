// Refilling and flushing the buffers of the text streams.

#include "platform/stream/text_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace trelmox::platform {

TextReader::TextReader(std::unique_ptr<ByteSource> source)
    : source_(std::move(source)), buffer_(std::make_unique_for_overwrite<char[]>(kTextBufferSize)) {
  next_ = buffer_.get();
  end_ = buffer_.get();
}

bool TextReader::Refill() {
  if (at_end_) return false;
  // Unread bytes move to the front, so that what Fill gives lies in one piece.
  char* const start = buffer_.get();
  const auto pending = static_cast<std::size_t>(end_ - next_);
  if (pending > 0 && next_ != start) std::memmove(start, next_, pending);
  next_ = start;
  end_ = start + pending;
  std::size_t count = 0;
  if (!source_->Read(start + pending, kTextBufferSize - pending, &count, &failure_)) {
    at_end_ = true;
    failed_ = true;
    end_ = next_;
    return false;
  }
  if (count > 0) {
    end_ += count;
    return true;
  }
  at_end_ = true;
  return false;
}

std::string_view TextReader::Fill(std::size_t count) {
  while (static_cast<std::size_t>(end_ - next_) < std::min(count, kTextBufferSize) && Refill()) {
  }
  return {next_, static_cast<std::size_t>(end_ - next_)};
}

TextWriter::TextWriter(std::unique_ptr<ByteSink> sink)
    : sink_(std::move(sink)),
      buffer_(std::make_unique_for_overwrite<char[]>(kTextBufferSize)) {}

TextWriter::~TextWriter() {
  if (sink_) Flush();
}

bool TextWriter::Write(std::string_view text) {
  if (failed_) return false;
  char* const buffer = buffer_.get();
  while (!text.empty()) {
    // Room for a CR LF pair keeps the translation in one place.
    if (kTextBufferSize - used_ < 2 && !Flush()) return false;
    // Copy up to the next line feed in one piece; at most room - 1 bytes, so
    // that a line feed found among them still has room for its CR LF.
    const std::size_t take = std::min(text.size(), kTextBufferSize - used_ - 1);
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
  const std::size_t used = std::exchange(used_, 0);
  if (used == 0 || failed_) return !failed_;
  if (!sink_) failure_ = {0, Refusal::kClosed};
  failed_ = !sink_ || !sink_->Write(buffer_.get(), used, &failure_);
  return !failed_;
}

bool TextWriter::Close(Failure* failure) {
  if (!sink_) return FailAs(failed_ ? failure_ : Failure{0, Refusal::kClosed}, failure);
  Flush();
  if (!failed_ && !sink_->Close(&failure_)) failed_ = true;
  sink_.reset();
  if (failed_) *failure = failure_;
  return !failed_;
}

}  // namespace trelmox::platform
