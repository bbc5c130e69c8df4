#pragma once
// The steps both conversions open with, in the order that keeps the source
// safe: the store is created, the source opened, and only then is the
// destination looked at, against the file the source is open on. A
// destination looked at first could name a descriptor the source then takes
// (/dev/fd/3), or be switched to the source meanwhile.

#include <memory>
#include <optional>
#include <string_view>

#include "convert/com_scope.h"
#include "convert/diagnostic.h"
#include "platform/destination.h"
#include "platform/stream/text_stream.h"

namespace trelmox {

// On the text side "-" is standard input (a source) or standard output (a
// destination); "./-" names a file called "-".
inline bool IsStandardStream(std::string_view path) { return path == "-"; }

// The COM apartment and the store of one conversion, released in reverse.
struct ConversionScope {
  ComApartment apartment;
  StorePtr store;
};

// Creates the store; false, said against `source` (the conversion cannot
// begin on its input), when it cannot be created.
bool CreateStore(const char* source, ConversionScope* scope, Diagnostic* diagnostic);

// Opens the text source, standard input for "-"; false, said against it,
// when it cannot be opened. `*identity` is the source's when it is a
// regular file.
bool OpenTextSource(const char* source, std::unique_ptr<platform::TextReader>* in,
                    std::optional<platform::os::FileIdentity>* identity, Diagnostic* diagnostic);

// Looks at the destination once the source is open (platform/destination.h);
// false, said against it, when it is the file `source` names under another
// name, or cannot be looked up. "-" is standard output (never a ".vorn"
// path, it is always the text side).
bool InspectOpenedDestination(const char* destination,
                              const std::optional<platform::os::FileIdentity>& source,
                              platform::Destination* found, Diagnostic* diagnostic);

}  // namespace trelmox
