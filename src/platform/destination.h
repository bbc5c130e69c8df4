#pragma once
// What a conversion's destination is, looked at once its source is open and
// before anything is opened for writing: never the file the conversion
// reads, whatever name it is given, and what kind of file decides how it is
// written.

#include <optional>
#include <string>

#include "platform/failure.h"
#include "platform/os/files.h"

namespace trelmox::platform {

struct Destination {
  // What is there now, links followed: kMissing (to be created), kRegular (to
  // be replaced), kFolder or kOther (a device, pipe, FIFO or socket).
  os::FileKind kind = os::FileKind::kMissing;
  // The very file that standard output writes to.
  bool isStandardOutput = false;

  // Standard output, a device, a pipe or a FIFO keeps each byte as it is
  // written; a regular file is replaced whole or left as it was.
  bool KeepsWhatIsWritten() const { return isStandardOutput || kind == os::FileKind::kOther; }
};

// Looks up `path`. False, with `*failure`, when it is the file `source`
// names (a hard link, a symbolic link, a link to its folder, /dev/stdout
// redirected to it, /dev/fd/N), or cannot be looked up (a link loop, a
// folder that may not be searched).
bool InspectDestination(const std::string& path, const std::optional<os::FileIdentity>& source,
                        Destination* destination, Failure* failure);

// The same for standard output itself.
bool InspectStandardOutput(const std::optional<os::FileIdentity>& source,
                           Destination* destination, Failure* failure);

// Only a regular file, or none, is ever replaced: false, with the refusal
// "is a folder" or "is not a regular file", for any other `kind`.
bool CanBeReplaced(os::FileKind kind, Failure* failure);

// False, with the refusal "is the same file as the source", when `facts`
// are those of the file `source` names; a conversion never writes the file
// it reads.
bool RefuseIfSource(const os::FileFacts& facts, const std::optional<os::FileIdentity>& source,
                    Failure* failure);

}  // namespace trelmox::platform
