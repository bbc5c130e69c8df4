#pragma once
// Where the bytes of a text stream come from and where they go: a file in the
// tool, memory in tests and fuzzers. Each contract is that of the file
// operation of the same name.

#include <cstddef>
#include <string>

namespace trelmox::platform {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes: the count read, 0 at the end, -1 on an error.
  virtual std::ptrdiff_t Read(void* buffer, std::size_t size) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all `size` bytes; false on any error.
  virtual bool Write(const void* data, std::size_t size) = 0;
  // Completes the output; false when it could not be completed. A sink
  // destroyed without a successful Close completes nothing it has not already.
  virtual bool Close() = 0;
  // Why a Write or Close failed, in words, when the sink can tell.
  virtual std::string Failure() const { return {}; }
};

}  // namespace trelmox::platform
