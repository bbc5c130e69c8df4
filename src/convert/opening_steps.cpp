/*
 * Holds the opening steps of a conversion, each returning true on success or false after reporting
 * its failure against the path it concerns. The store is created through COM into the conversion's
 * scope. The source opens on standard input or a file, and the destination is then checked against
 * the source's identity.
 */
#include "convert/opening_steps.h"

#include "platform/failure.h"
#include "platform/program_conventions.h"
#include "platform/text_files.h"

namespace trelmox {

namespace {

// Why no store could be created, in words. A program that creates our store
// from its DLL beside it names that DLL.
constexpr const char* kStoreMissing =
    platform::kComponentsBesideProgram && kOurStoreClass
        ? "the playlist component cannot be created: trelmox-store.dll must be in the folder of "
          "trelmox.exe"
        : "the playlist component cannot be created";

}  // namespace

bool CreateStore(const char* source, ConversionScope* scope, Diagnostic* diagnostic) {
  void* object = nullptr;
  // Success needs both a succeeding result and a non-null object; either alone gives the
  // missing-store message.
  if (SUCCEEDED(CoCreateInstance(CLSID_PlaylistStore, nullptr, CLSCTX_ALL, IID_IPlaylistStore,
                                 &object)) &&
      object != nullptr) {
    // The pointer goes to scope->store only after both checks pass, so a failed creation leaves
    // the scope's store untouched.
    scope->store.reset(static_cast<IPlaylistStore*>(object));
    return true;
  }
  return diagnostic->Report(source, kStoreMissing);
}

bool OpenTextSource(const char* source, std::unique_ptr<platform::TextReader>* in,
                    std::optional<platform::os::FileIdentity>* identity, Diagnostic* diagnostic) {
  platform::Failure failure;
  // Only the exact path "-" takes standard input; "./-" and every other path open as a file.
  const bool opened = IsStandardStream(source)
                          ? platform::OpenTextOnStandardInput(in, identity, &failure)
                          : platform::OpenTextReader(source, in, identity, &failure);
  // Report runs only when opening failed, with the platform's words for the failure.
  return opened || diagnostic->Report(source, platform::Describe(failure));
}

bool InspectOpenedDestination(const char* destination,
                              const std::optional<platform::os::FileIdentity>& source,
                              platform::Destination* found, Diagnostic* diagnostic) {
  platform::Failure failure;
  // Both branches get the source's identity, so standard output is checked against the open source
  // just as a named file is.
  const bool inspected = IsStandardStream(destination)
                             ? platform::InspectStandardOutput(source, found, &failure)
                             : platform::InspectDestination(destination, source, found, &failure);
  return inspected || diagnostic->Report(destination, platform::Describe(failure));
}

}  // namespace trelmox
