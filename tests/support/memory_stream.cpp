/*
 * Implements the in-memory byte source and sink that ReadFromMemory and WriteToMemory wrap in text
 * streams. The source consumes its view as it reads; the sink appends to the caller's string until
 * closed.
 */
#include "support/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace trelmox::testing {

bool MemorySource::Read(void* buffer, std::size_t size, std::size_t* got, platform::Failure* /*failure*/) {
  // The smallest of the request, maxRead_ and what remains. At the end this is 0, which is
  // returned with success.
  const std::size_t count = std::min({size, maxRead_, bytes_.size()});
  if (count > 0) std::memcpy(buffer, bytes_.data(), count);
  bytes_.remove_prefix(count);
  *got = count;
  return true;
}

bool MemorySink::Write(const void* data, std::size_t size, platform::Failure* failure) {
  // Writes after Close are refused with kClosed.
  if (closed_) {
    *failure = {0, platform::Refusal::kClosed};
    return false;
  }
  bytes_->append(static_cast<const char*>(data), size);
  return true;
}

bool MemorySink::Close(platform::Failure* failure) {
  // A second Close is refused in the same way.
  if (closed_) {
    *failure = {0, platform::Refusal::kClosed};
    return false;
  }
  closed_ = true;
  return true;
}

std::unique_ptr<platform::TextReader> ReadFromMemory(std::string_view bytes) {
  return std::make_unique<platform::TextReader>(std::make_unique<MemorySource>(bytes));
}

std::unique_ptr<platform::TextWriter> WriteToMemory(std::string* bytes) {
  return std::make_unique<platform::TextWriter>(std::make_unique<MemorySink>(bytes));
}

}  // namespace trelmox::testing
