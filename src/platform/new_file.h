#pragma once
// The file that receives a replacement's new content, beside the file it
// replaces. Where the system offers it, the new file has no name until it is
// published; otherwise it has a temporary name that says what it is,
// "<name>.trelmox-tmp-XXXXXX", registered for removal when an interrupt
// ends the process. A temporary name is only ever taken by creating a file
// that did not exist: an existing file of that name is passed over, never
// opened.
//
// Publishing exchanges the two names where the file system can (Linux's
// renameat2), so that what is displaced is looked at before it goes: a file
// that may not be replaced (the source, moved or linked there at the last
// moment; a folder) takes its name back. Elsewhere the new file is moved
// over what is there, and the caller's last look before is the check.
//
// What a SIGKILL (which nothing can catch) leaves: an unnamed new file
// nothing; a new file published over an existing one is given a temporary
// name first, since a name cannot be given over another. Killed between the
// few calls of publishing, that one temporary file stays, holding the new
// content or, once exchanged, the old. A named new file stays whenever the
// process is killed.

#include <optional>

#include "platform/failure.h"
#include "platform/os/files.h"

namespace trelmox::platform {

class NewFile {
 public:
  NewFile() = default;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Creates the new file in `place`'s folder.
  bool Create(const os::Place& place, Failure* failure);

  // Gives the new file `place`'s name in one step, replacing what is there
  // (another program may have created it meanwhile) unless it is the file
  // `source` names or no regular file (see above). The file stays open.
  // From then on an interrupt no longer ends the process: the replacement
  // is committed and the process finishes (until another new file is
  // created).
  bool Publish(const os::Place& place, const std::optional<os::FileIdentity>& source,
               Failure* failure);

  // Closes the file, if open, and removes its temporary name, if it has one.
  void Discard(const os::Place& place);

  os::Handle handle() const { return handle_; }
  // Hands the open file over to the caller, who closes it.
  os::Handle ReleaseHandle();

 private:
  // Tries temporary names with `take` until one is free: kTaken moves on to
  // another name, kFailed gives up.
  bool GiveName(const os::Place& place, const std::optional<os::FileIdentity>& source,
                Failure* failure);
  bool TakePlace(const os::Place& place, const std::optional<os::FileIdentity>& source,
                 Failure* failure);
  void Named();
  template <typename Take>
  bool TakeTemporaryName(const os::Place& place, Failure* failure, Take take);

  os::Handle handle_ = os::kNoHandle;
  os::NativeName temporaryName_;  // empty while the file has no name
  int cleanupSlot_ = -1;          // its registration for removal on an interrupt
};

// A temporary name beside `name`: "<name>.trelmox-tmp-" and six random
// letters or digits, or the tail alone when the whole would not fit the
// file systems' limit of 255 units for one name.
os::NativeName TemporaryNameFor(const os::NativeName& name);

// Makes an interrupt remove the new files not yet in place before the
// process ends (os::InstallInterruptHook says how); called once, at start,
// by the program that runs the conversions. The list is each module's own
// (a DLL linking this layer has another): the conversions create their new
// files in the program, so the program's list holds them.
void RemoveNewFilesOnInterrupt();

}  // namespace trelmox::platform
