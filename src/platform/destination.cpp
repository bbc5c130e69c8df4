#include "platform/destination.h"

#include "platform/os/files.h"

namespace trelmox::platform {

bool InspectDestination(const std::string& source, const std::string& destination,
                        DestinationKind* kind, bool* isStandardOutput, Failure* failure) {
  os::NativeName sourceName;
  os::NativeName destinationName;
  if (!os::NativeFromPath(destination, &destinationName, failure)) return false;
  os::FileFacts target;
  if (!os::LookUpPath(destinationName, &target, failure)) return false;
  os::FileFacts from;
  Failure ignored;
  // A source that cannot be looked up is reported when it is opened.
  if (target.kind != os::FileKind::kMissing && os::NativeFromPath(source, &sourceName, &ignored) &&
      os::LookUpPath(sourceName, &from, &ignored) && from.kind != os::FileKind::kMissing &&
      from.identity == target.identity) {
    *failure = {0, "is the same file as the source"};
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
