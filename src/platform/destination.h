#pragma once
// What a conversion's destination is, looked at before anything is opened
// for writing: never the source itself under another name, and what kind of
// file decides how it is written.

#include <string>

#include "platform/failure.h"

namespace trelmox::platform {

enum class DestinationKind {
  kNew,             // nothing there yet: created by the replace protocol
  kRegular,         // an existing regular file: replaced whole
  kFolder,          // a folder: never written
  kSpecial,         // a device, pipe, FIFO or socket: written in place
};

// Looks up both paths (links followed). False, with `*failure`, when
// the destination is the source under another name (a hard link, a symbolic
// link, a link to its folder, /dev/stdout redirected to it), or when the
// destination cannot be looked up (a link loop, a folder that may not be
// searched). `*isStandardOutput` tells whether the destination is the very
// file that standard output writes to.
bool InspectDestination(const std::string& source, const std::string& destination,
                        DestinationKind* kind, bool* isStandardOutput, Failure* failure);

}  // namespace trelmox::platform
