#pragma once
// TEMPORARY. The file calls the playlist store is written against, as thin
// wrappers over today's File and FileReplacement (file_system.h,
// replace_file.h), until the reworked file layer provides them under the same
// names in namespace platform. Every failure comes back as a value.

#include <cstddef>
#include <cstdint>

#include "platform/failure.h"
#include "platform/file_system.h"
#include "platform/replace_file.h"
#include "platform/wide_char.h"

namespace trelmox::platform::next {

// One file open for reading, held against writers for as long as it is open.
class File {
 public:
  static bool OpenForReading(const WideString& path, File* file, Failure* failure);
  // The size of a regular file; anything else fails.
  bool Size(std::uint64_t* size, Failure* failure);
  // Up to `size` bytes from the file position; `*got` is 0 at the end.
  bool Read(void* buffer, std::size_t size, std::size_t* got, Failure* failure);
  // Up to `size` bytes at `offset`, through the same descriptor and hold.
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got,
              Failure* failure);
  bool Close(Failure* failure);

 private:
  platform::File file_;
};

// The replace protocol of replace_file.h, its failures as values.
class FileReplacement {
 public:
  bool Begin(const WideString& path, Failure* failure);
  bool Write(const void* data, std::size_t size, Failure* failure);
  bool Commit(Failure* failure);
  void Abandon() { replacement_.Abandon(); }

 private:
  platform::FileReplacement replacement_;
};

}  // namespace trelmox::platform::next
