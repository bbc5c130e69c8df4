#include "platform/destination.h"

#include "platform/os_files.h"

namespace trelmox::platform {

bool InspectDestination(const std::string& source, const std::string& destination,
                        DestinationKind* kind, bool* isStandardOutput, std::string* reason) {
  os::NativeName sourceName;
  os::NativeName destinationName;
  if (!os::NativeFromAnsi(destination, &destinationName)) {
    *reason = "the name has no form the system can use";
    return false;
  }
  os::Failure failure;
  os::FileFacts target;
  if (!os::LookUpPath(destinationName, &target, &failure)) {
    *reason = os::Describe(failure);
    return false;
  }
  os::FileFacts from;
  // A source that cannot be looked up is reported when it is opened.
  if (target.kind != os::FileKind::kMissing && os::NativeFromAnsi(source, &sourceName) &&
      os::LookUpPath(sourceName, &from, &failure) && from.kind != os::FileKind::kMissing &&
      from.identity == target.identity) {
    *reason = "is the same file as the source";
    return false;
  }
  os::FileFacts output;
  *isStandardOutput = target.kind != os::FileKind::kMissing &&
                      os::LookUpStandardOutput(&output) && output.identity == target.identity;
  switch (target.kind) {
    case os::FileKind::kMissing:
      *kind = DestinationKind::kNew;
      break;
    case os::FileKind::kRegular:
      *kind = DestinationKind::kRegular;
      break;
    case os::FileKind::kFolder:
      *kind = DestinationKind::kFolder;
      break;
    case os::FileKind::kOther:
      *kind = DestinationKind::kSpecial;
      break;
  }
  return true;
}

}  // namespace trelmox::platform
