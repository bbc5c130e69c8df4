#pragma once
// Text streams over memory: the same TextReader and TextWriter as over a
// file, with the bytes coming from and going to a string. Tests and fuzzers
// read and write text this way without scratch files (a library of its own,
// tests/support/CMakeLists.txt, which the fuzzers build without the tests).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/stream/byte_stream.h"
#include "platform/stream/text_stream.h"

namespace trelmox::testing {


// Gives the bytes of a view, at most `maxRead` per Read (to exercise short
// reads); the bytes must outlive the source.
class MemorySource final : public platform::ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, std::size_t maxRead = static_cast<std::size_t>(-1))
      : bytes_(bytes), maxRead_(maxRead) {}
  bool Read(void* buffer, std::size_t size, std::size_t* got, platform::Failure* failure) override;

 private:
  std::string_view bytes_;
  std::size_t maxRead_;
};

// Appends every write to `*bytes`, which must outlive the sink.
class MemorySink final : public platform::ByteSink {
 public:
  explicit MemorySink(std::string* bytes) : bytes_(bytes) {}
  bool Write(const void* data, std::size_t size, platform::Failure* failure) override;
  bool Close(platform::Failure* failure) override;

 private:
  std::string* bytes_;
  bool closed_ = false;
};

// A text reader over `bytes` (which must outlive it).
std::unique_ptr<platform::TextReader> ReadFromMemory(std::string_view bytes);
// A text writer that appends to `*bytes` (which must outlive it).
std::unique_ptr<platform::TextWriter> WriteToMemory(std::string* bytes);

}  // namespace trelmox::testing
