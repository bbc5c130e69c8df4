#pragma once
// The few things a replace needs from the operating system, one line of
// contract each. replace_file.cpp builds the one replace protocol on them;
// os_files_posix.cpp and os_files_win.cpp implement them.
//
// A destination is worked on through its folder, held open: every name the
// protocol touches is a single name inside that folder, so paths longer than
// the system's own limit work wherever the folder can be opened step by step.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/failure.h"
#include "platform/wide_char.h"

namespace trelmox::platform::os {

#ifdef _WIN32
using NativeName = WideString;  // Windows names files in UTF-16
#else
using NativeName = std::string;
#endif

// A file or folder handle of the system (a descriptor on POSIX).
using Handle = std::intptr_t;
constexpr Handle kNoHandle = -1;

using platform::Failure;
using platform::Describe;

// What makes a file itself, whatever its names: device and inode on POSIX,
// volume serial number and file index on Windows.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

enum class FileKind { kMissing, kRegular, kFolder, kOther };

struct FileFacts {
  FileKind kind = FileKind::kMissing;
  FileIdentity identity;
  std::uint32_t permissions = 0;  // the mode's permission bits
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};

// The narrow command-line path (ANSI code page) or a UTF-16 path as the
// system names it. False when it has no such form.
bool NativeFromAnsi(const std::string& path, NativeName* native);
bool NativeFromWide(const WideString& path, NativeName* native);

// A file's place: its folder, open, and its single name in that folder.
// Move-only; the folder closes with it.
class Place {
 public:
  Place() = default;
  Place(Place&& other) noexcept;
  Place& operator=(Place&& other) noexcept;
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  ~Place();

  Handle folder = kNoHandle;
  NativeName folderPath;  // the folder as the path named it ("." for none)
  NativeName name;
};

// Follows symbolic links from `path` to the file they finally name, which
// need not exist (a dangling link names the file to create). Fails on a
// link loop, or when a folder on the way cannot be opened.
bool ResolvePlace(const NativeName& path, Place* place, Failure* failure);

// What is at `place` now (kMissing when nothing is).
bool LookUpPlace(const Place& place, FileFacts* facts, Failure* failure);

// What `path` names, links followed (kMissing when nothing is).
bool LookUpPath(const NativeName& path, FileFacts* facts, Failure* failure);

// What standard output writes to; false when it is not open.
bool LookUpStandardOutput(FileFacts* facts);

// Takes the writer's hold of the existing regular file at `place`: refused
// while anyone else reads or writes it, and when the user may not write it.
// The hold lasts until the handle is closed (or Publish closes it).
bool HoldForReplacing(const Place& place, Handle* hold, Failure* failure);

// The file that receives the new content. Where the system allows, it has no
// name until it is published (nothing can be left behind); otherwise it has
// a temporary name that says what it is, registered for removal on a signal.
struct NewFile {
  Handle handle = kNoHandle;
  NativeName temporaryName;  // empty while the file has no name
  int cleanupSlot = -1;      // its registration for removal on a signal
};

// Creates the new file in `place`'s folder. Never replaces an existing file.
bool CreateNewBeside(const Place& place, NewFile* file, Failure* failure);

// Writes all `size` bytes; false on any error (a full disk included).
bool WriteAll(Handle handle, const void* data, std::size_t size, Failure* failure);

// Brings the file's content to the disk.
bool SyncFile(Handle handle, Failure* failure);

// Gives the new file the old one's permission bits, and its owner and group
// as far as the system lets this user (an owner it refuses is not a
// failure).
bool CarryOver(Handle handle, const FileFacts& old, Failure* failure);

// Gives the new file `place`'s name in one step, replacing what is there
// (another program may have created it meanwhile). The new file's handle and
// the old file's `*hold` stay open, unless the system's move needs them
// closed: it then closes them and sets them to kNoHandle.
bool Publish(NewFile* file, const Place& place, Handle* hold, Failure* failure);

// Brings the new name to the disk. A folder that cannot be opened to sync it
// (one the user may write but not list) is synced another way or left to
// the system; only an error the system reports on syncing fails.
bool SyncFolder(const Place& place, Handle published, Failure* failure);

// Closes the new file and removes its temporary name, if it has one.
void DiscardNew(NewFile* file, const Place& place);

// Closes a handle; false when the system reports an error on closing.
bool CloseHandle(Handle handle, Failure* failure);

// Removal of temporary files when a signal ends the process.
//
// Registers the temporary file `name` in `place`'s folder for removal; the
// slot to unregister it with, or -1 when every slot is taken (the file is then
// not created).
int RegisterForCleanup(const Place& place, const NativeName& name);
void UnregisterCleanup(int slot);

// Prepares the process for its conversions: a write to a closed pipe or
// beyond the file-size limit fails with an error instead of ending the
// process, and an interrupt, termination, hang-up or quit removes the
// registered temporary files and then ends the process by the same signal.
void InstallSignalHandling();

// The same on every system: only closing the folder differs, and CloseHandle
// does that.
inline Place::Place(Place&& other) noexcept
    : folder(std::exchange(other.folder, kNoHandle)),
      folderPath(std::move(other.folderPath)),
      name(std::move(other.name)) {}

inline Place& Place::operator=(Place&& other) noexcept {
  if (this != &other) {
    Failure ignored;
    if (folder != kNoHandle) CloseHandle(folder, &ignored);
    folder = std::exchange(other.folder, kNoHandle);
    folderPath = std::move(other.folderPath);
    name = std::move(other.name);
  }
  return *this;
}

inline Place::~Place() {
  Failure ignored;
  if (folder != kNoHandle) CloseHandle(folder, &ignored);
}

}  // namespace trelmox::platform::os
