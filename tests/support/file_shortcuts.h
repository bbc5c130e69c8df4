#pragma once
// The tests' way to use a file when how it fails does not matter: the file
// operations without their failure.

#include <string>
#include <string_view>

#include "platform/file.h"

namespace trelmox::testing {

template <typename Path>
bool OpenForReading(const Path& path, platform::File* file) {
  platform::Failure failure;
  return platform::File::OpenForReading(path, file, &failure);
}
inline bool OpenForWriting(const std::string& path, platform::File* file) {
  platform::Failure failure;
  return platform::File::OpenForWriting(path, file, &failure);
}
inline bool Write(platform::File& file, std::string_view bytes) {
  platform::Failure failure;
  return file.Write(bytes.data(), bytes.size(), &failure);
}
inline bool Close(platform::File& file) {
  platform::Failure failure;
  return file.Close(&failure);
}

}  // namespace trelmox::testing
