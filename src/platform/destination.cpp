#include "platform/destination.h"

#include "platform/replace_file.h"

namespace trelmox::platform {

bool InspectDestination(const std::string& path, const std::optional<os::FileIdentity>& source,
                        Destination* destination, Failure* failure) {
  *destination = Destination();
  os::NativeName name;
  if (!os::NativeFromPath(path, &name, failure)) return false;
  os::FileFacts target;
  if (!os::LookUpPath(name, &target, failure)) return false;
  if (!os::RefuseClosedStream(target, failure) || !RefuseIfSource(target, source, failure)) {
    return false;
  }
  os::FileFacts output;
  destination->kind = target.kind;
  destination->isStandardOutput = target.kind != os::FileKind::kMissing &&
                                  os::LookUpStandardOutput(&output) &&
                                  output.identity == target.identity;
  return true;
}

bool InspectStandardOutput(const std::optional<os::FileIdentity>& source,
                           Destination* destination, Failure* failure) {
  *destination = Destination();
  destination->isStandardOutput = true;
  // Where standard output cannot be looked up (a console or pipe on
  // Windows), it is no file a conversion reads.
  os::FileFacts output;
  if (!os::LookUpStandardOutput(&output)) {
    destination->kind = os::FileKind::kOther;
    return true;
  }
  destination->kind = output.kind;
  return os::RefuseClosedStream(output, failure) && RefuseIfSource(output, source, failure);
}

}  // namespace trelmox::platform
