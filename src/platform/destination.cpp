/*
 * Checks a conversion's destination before anything is opened for writing. InspectDestination and
 * InspectStandardOutput look the target up, refuse a closed stream and then, through
 * RefuseIfSource, the source file itself, and record the target's kind and whether it is standard
 * output. CanBeReplaced separately judges a kind. Each function reports through `*failure` and
 * returns false for the caller to pass on.
 */
#include "platform/destination.h"

namespace trelmox::platform {

bool CanBeReplaced(os::FileKind kind, Failure* failure) {
  switch (kind) {
    case os::FileKind::kMissing:
    case os::FileKind::kRegular:
      return true;
    case os::FileKind::kFolder:
      return FailAs({0, Refusal::kFolder}, failure);
    case os::FileKind::kOther:
      // kOther leaves the switch for the shared refusal below, which also takes any value outside
      // the named kinds.
      break;
  }
  return FailAs({0, Refusal::kNotRegularFile}, failure);
}

bool RefuseIfSource(const os::FileFacts& facts, const std::optional<os::FileIdentity>& source,
                    Failure* failure) {
  // A missing target cannot be the source, so its identity is not compared; with no source
  // identity there is nothing to compare against.
  if (!source || facts.kind == os::FileKind::kMissing || !os::SameFile(facts.identity, *source)) {
    return true;
  }
  return FailAs({0, Refusal::kSameAsSource}, failure);
}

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
  // A missing target is never taken for standard output, and a failed lookup of standard output
  // leaves the flag false.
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
  // The closed-stream check runs first, so a closed stream reports that rather than being compared
  // with the source.
  return os::RefuseClosedStream(output, failure) && RefuseIfSource(output, source, failure);
}

}  // namespace trelmox::platform
