#pragma once
// Why an operation of the system failed, carried as a value from where it
// happens to the one line the user reads.

#include <string>

namespace trelmox::platform {

// The tool's own refusals. Each has its words in RefusalWords, the one
// table of them; code that maps refusals to anything else switches over
// this type, so that a new refusal cannot be left out unnoticed.
enum class Refusal : unsigned char {
  kNone,  // no refusal of the tool's: the system failed
  kInUse,
  kNotRegularFile,
  kFolder,
  kReadOnly,
  kDanglingLink,
  kNoSystemName,
  kSameAsSource,
  kNotOpen,
  kClosed,
  kNotBeingReplaced,
  kTooManyNewFiles,
  kNoFreeTemporaryName,
  kCannotBeWritten,  // a stream failed without the system's saying why
};
inline constexpr Refusal kLastRefusal = Refusal::kCannotBeWritten;

// `code` is the system's error number (errno on POSIX, GetLastError on
// Windows); for a refusal the system's nearest number, or 0.
struct Failure {
  long code = 0;
  Refusal refusal = Refusal::kNone;
};

// The words of a refusal as the user reads them ("is a folder"); null for
// kNone.
const char* RefusalWords(Refusal refusal);

// The few kinds of system failure that callers answer in their own way;
// kOther for every other failure, and for a refusal. The system's numbers
// for them are known only to the system's layer (os/), which says which
// kind a failure is. kClosedPipe: a write to a pipe whose reader has gone.
enum class FailureKind { kOther, kInUse, kOutOfMemory, kClosedPipe };
FailureKind KindOf(const Failure& failure);

// The failure in words: the refusal's when it is one, the system's
// otherwise (strerror on POSIX, FormatMessage on Windows, without its final
// full stop).
std::string Describe(const Failure& failure);

}  // namespace trelmox::platform
