#pragma once
// Why an operation of the system failed, carried as a value from where it
// happens to the one line the user reads.

#include <string>

namespace trelmox::platform {

// The tool's own refusals. The value of each is its number among the
// store's result codes (playlist/store_results.h), which other programs may
// hold: a refusal keeps its number for good, and a number once given is not
// given again. Their words are in failure.cpp, one row for each value.
enum class Refusal : unsigned char {
  kNone = 0x00,  // no refusal of the tool's: the system failed
  kInUse = 0x01,
  kNotRegularFile = 0x02,
  kFolder = 0x03,
  kNoSystemName = 0x04,
  kDanglingLink = 0x05,
  kReadOnly = 0x06,
  kSameAsSource = 0x07,
  kNotOpen = 0x08,
  kClosed = 0x09,
  kNotBeingReplaced = 0x0A,
  kTooManyNewFiles = 0x0B,
  kNoFreeTemporaryName = 0x0C,
  kCannotBeWritten = 0x0D,  // a stream failed without the system's saying why
  // 0x0E: a refusal the file layer no longer makes.
};
inline constexpr Refusal kLastRefusal = Refusal::kCannotBeWritten;

// `code` is the system's error number (errno on POSIX, GetLastError on
// Windows); for a refusal the system's nearest number, or 0.
struct Failure {
  long code = 0;
  Refusal refusal = Refusal::kNone;
};

// Sets `*failure` to `why`; false, for the caller to return.
inline bool FailAs(Failure why, Failure* failure) {
  *failure = why;
  return false;
}

// The failure of a write to a stream of the C library that left the
// system's error number `code`: kCannotBeWritten when it left none.
inline Failure StreamFailure(long code) {
  return {code, code == 0 ? Refusal::kCannotBeWritten : Refusal::kNone};
}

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
