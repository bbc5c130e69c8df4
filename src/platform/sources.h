#pragma once
// The files this process has open for reading, known by their identity. A
// conversion never writes or replaces a file it reads, whatever name the
// destination gives it: a link, a hard link, /dev/stdout, or /dev/fd/N after
// the source took over a descriptor that was free. File keeps the list;
// whatever is about to write a file looks in it, and sees the files that
// any module of the process reads (on Windows the store's DLL keeps a list
// of its own: os::MarkReading).

#include "platform/failure.h"
#include "platform/os/files.h"

namespace trelmox::platform {

// Adds one open of the file `identity` names; false when the list is full
// (an open that cannot be noted is refused, never left unguarded).
bool NoteReading(const os::FileIdentity& identity);

// Takes one open noted by NoteReading off the list.
void EndReading(const os::FileIdentity& identity);

// False, with the refusal "is the same file as the source", when `facts`
// are those of a file that is open for reading.
bool RefuseIfBeingRead(const os::FileFacts& facts, Failure* failure);

}  // namespace trelmox::platform
