#pragma once
// Why an operation of the system failed, carried as a value from where it
// happens to the one line the user reads.

#include <string>

namespace trelmox::platform {

// The system's error number (errno on POSIX, GetLastError on Windows), or,
// for a refusal of the tool's own, its words (static text; `code` is then
// the system's nearest number, or 0).
struct Failure {
  long code = 0;
  const char* words = nullptr;
};

// The tool's own refusals, in the words the user reads. Code that refuses
// takes its words from here, and the playlist store tells them apart by them.
namespace refusal {
inline constexpr char kInUse[] = "is in use by another program";
inline constexpr char kNotRegularFile[] = "is not a regular file";
inline constexpr char kFolder[] = "is a folder";
inline constexpr char kReadOnly[] = "is read-only";
inline constexpr char kDanglingLink[] = "is a link that leads to no file";
inline constexpr char kNoSystemName[] = "the name has no form the system can use";
inline constexpr char kSameAsSource[] = "is the same file as the source";
}  // namespace refusal

// The failure in words: the tool's own when it has them, the system's
// otherwise (strerror on POSIX, FormatMessage on Windows, without its final
// full stop).
std::string Describe(const Failure& failure);

}  // namespace trelmox::platform
