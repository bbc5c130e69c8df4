#pragma once
// The tests' way to use a file when how it fails does not matter: the file
// operations without their failure.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace trelmox::testing {

template <typename Path>
bool OpenForReading(const Path& path, platform::File* file) {
  platform::Failure failure;
  return platform::File::OpenForReading(path, platform::File::Accept::kAnyKind, file, &failure);
}
inline bool OpenForWriting(const std::string& path, platform::File* file) {
  platform::Failure failure;
  return platform::File::OpenForWriting(path, std::nullopt, file, &failure);
}
inline bool Write(platform::File& file, std::string_view bytes) {
  platform::Failure failure;
  return file.Write(bytes.data(), bytes.size(), &failure);
}
// The rest of the file, read a few bytes at a time so that several reads
// are needed; a read error fails the calling test.
inline std::string ReadAll(platform::File& file) {
  std::string content;
  char buffer[7];
  for (;;) {
    std::size_t got = 0;
    platform::Failure failure;
    if (!file.Read(buffer, sizeof buffer, &got, &failure)) {
      ADD_FAILURE() << "read error: " << platform::Describe(failure);
      return content;
    }
    if (got == 0) return content;
    content.append(buffer, got);
  }
}
inline bool Close(platform::File& file) {
  platform::Failure failure;
  return file.Close(&failure);
}

}  // namespace trelmox::testing
