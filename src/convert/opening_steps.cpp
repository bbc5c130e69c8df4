#include "convert/opening_steps.h"

#include "platform/failure.h"
#include "platform/text_files.h"

namespace trelmox {

bool CreateStore(const char* source, ConversionScope* scope, Diagnostic* diagnostic) {
  scope->store = CreatePlaylistStore();
  if (scope->store) return true;
  diagnostic->Report(source, kStoreMissing);
  return false;
}

bool OpenTextSource(const char* source, std::unique_ptr<platform::TextReader>* in,
                    std::optional<platform::os::FileIdentity>* identity, Diagnostic* diagnostic) {
  platform::Failure failure;
  const bool opened = IsStandardStream(source)
                          ? platform::OpenTextOnStandardInput(in, identity, &failure)
                          : platform::OpenTextReader(source, in, identity, &failure);
  if (!opened) diagnostic->Report(source, platform::Describe(failure));
  return opened;
}

bool InspectOpenedDestination(const char* destination,
                              const std::optional<platform::os::FileIdentity>& source,
                              platform::Destination* found, Diagnostic* diagnostic) {
  platform::Failure failure;
  const bool inspected = IsStandardStream(destination)
                             ? platform::InspectStandardOutput(source, found, &failure)
                             : platform::InspectDestination(destination, source, found, &failure);
  if (!inspected) diagnostic->Report(destination, platform::Describe(failure));
  return inspected;
}

}  // namespace trelmox
