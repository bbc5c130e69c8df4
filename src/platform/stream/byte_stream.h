#pragma once
// Where the bytes of a text stream come from and where they go: a file in the
// tool (platform/text_files.h); the tests and fuzzers have memory of their
// own. Every operation that fails says why in `*failure`.

#include <cstddef>

#include "platform/failure.h"

namespace trelmox::platform {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes: `*got` is 0 at the end.
  virtual bool Read(void* buffer, std::size_t size, std::size_t* got, Failure* failure) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all `size` bytes.
  virtual bool Write(const void* data, std::size_t size, Failure* failure) = 0;
  // Completes the output. A sink destroyed without a successful Close
  // completes nothing it has not already (a replacement is given up).
  virtual bool Close(Failure* failure) = 0;
};

}  // namespace trelmox::platform
