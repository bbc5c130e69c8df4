#pragma once
// Paths of any length on POSIX: a path longer than the system's limit is
// opened a piece at a time, each piece relative to the folder the previous
// one opened. Shared by the files and the replace primitives.

#include <cerrno>
#include <string>

namespace trelmox::platform {

// Repeats a system call that a signal interrupted before it did anything.
template <typename Call>
auto RetryOnInterrupt(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

// Opens the folder `path` as a place to look names up in (O_PATH: needs no
// read permission). A descriptor, or -1 with errno set.
int OpenFolderAnyLength(const std::string& path);

// Splits `path` into its folder ("." for a bare name) and last name ("." when
// the path ends in a slash).
void SplitPath(const std::string& path, std::string* folder, std::string* name);

// openat(2) of `path` with `flags`, whatever its length. -1 with errno set.
int OpenAnyLength(const std::string& path, int flags, int mode);

}  // namespace trelmox::platform
