// TEMPORARY: file.h's replacement over today's replace protocol (see file.h).

#include "platform/file.h"

namespace trelmox::platform::next {

// Each step forwards to replacement_ and, only when it refuses, copies that object's own failure
// value into *failure; on success *failure is left as it was.
bool FileReplacement::Begin(const WideString& path, Failure* failure) {
  if (replacement_.Begin(path)) return true;
  *failure = replacement_.FailureValue();
  return false;
}

bool FileReplacement::Write(const void* data, std::size_t size, Failure* failure) {
  if (replacement_.Write(data, size)) return true;
  *failure = replacement_.FailureValue();
  return false;
}

bool FileReplacement::Commit(Failure* failure) {
  if (replacement_.Commit()) return true;
  *failure = replacement_.FailureValue();
  return false;
}

}  // namespace trelmox::platform::next
