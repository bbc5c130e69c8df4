#include "platform/failure.h"

namespace trelmox::platform {

const char* RefusalWords(Refusal refusal) {
  switch (refusal) {
    case Refusal::kNone: return nullptr;
    case Refusal::kInUse: return "is in use by another program";
    case Refusal::kNotRegularFile: return "is not a regular file";
    case Refusal::kFolder: return "is a folder";
    case Refusal::kReadOnly: return "is read-only";
    case Refusal::kDanglingLink: return "is a link that leads to no file";
    case Refusal::kNoSystemName: return "the name has no form the system can use";
    case Refusal::kSameAsSource: return "is the same file as the source";
    case Refusal::kNotOpen: return "is not open";
    case Refusal::kClosed: return "is closed";
    case Refusal::kNotBeingReplaced: return "is not being replaced";
    case Refusal::kTooManyNewFiles: return "has too many new files being written at once";
    case Refusal::kNoFreeTemporaryName: return "has no free temporary name beside it";
    case Refusal::kCannotBeWritten: return "cannot be written";
  }
  return nullptr;  // not reached: the switch names every refusal
}

}  // namespace trelmox::platform
