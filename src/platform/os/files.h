#pragma once
// The operating system's files, behind a few operations with one-line
// contracts: the only code that calls the system for files. files_posix.cpp
// implements them on POSIX (every call on a file through the table of
// posix_calls.h, which tests replace to inject faults), files_win.cpp on
// Windows. The portable layers above (file.cpp, new_file.cpp,
// replace_file.cpp, destination.cpp) use nothing else.
//
// Holds keep conversions from reading a file another one writes, and from
// writing a file anyone else uses. On POSIX they are fcntl record locks of
// the process (shared for readers, exclusive for writers): advisory, and a
// process never locks itself out. On Windows they are the share modes a file
// is opened with, and, for a file being replaced, a named object of the
// system made of the file's identity (replacing cannot keep the file open).

#include <cstddef>
#include <cstdint>
#include <optional>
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
using NativeChar = NativeName::value_type;

// A file or folder handle of the system (a descriptor on POSIX, a HANDLE on
// Windows).
using Handle = std::intptr_t;
constexpr Handle kNoHandle = -1;

// Larger transfers go in pieces: a single read or write never asks the
// system for more than it promises to handle.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

// The refusal of a file that another program holds; `code` is the system's
// number for it (EAGAIN or EACCES on POSIX, ERROR_SHARING_VIOLATION on
// Windows).
inline Failure InUse(long code) { return {code, Refusal::kInUse}; }

// What makes a file itself, whatever its names: device and inode on POSIX,
// volume serial number and file ID on Windows. The volume is kUnknownVolume
// where the system cannot tell it (only Wine, for a file that a POSIX
// parent handed over as standard output).
inline constexpr std::uint64_t kUnknownVolume = ~std::uint64_t{0};
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Whether `a` and `b` name one file; one whose volume is unknown is known by
// its file ID alone.
inline bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.index == b.index &&
         (a.volume == b.volume || a.volume == kUnknownVolume || b.volume == kUnknownVolume);
}

enum class FileKind { kMissing, kRegular, kFolder, kOther };

struct FileFacts {
  FileKind kind = FileKind::kMissing;
  FileIdentity identity;
  std::uint64_t size = 0;         // of a regular file; 0 otherwise
  std::uint32_t permissions = 0;  // POSIX: the mode's permission bits; Windows: 0
  std::uint32_t attributes = 0;   // Windows: the file's attributes; POSIX: 0
  std::uint32_t owner = 0;        // POSIX: user and group IDs; Windows: 0
  std::uint32_t group = 0;
  // When the file last changed, in the system's own ticks: POSIX the status
  // change time in nanoseconds, Windows the last write time. Only compared.
  std::uint64_t changed = 0;
};

// A path in path text (codepage.h) as the system names it: on POSIX the
// bytes as they are; on Windows the full path, normalised by the system, in
// its "\\?\" form once it reaches the classic MAX_PATH limit. False, with
// the refusal kNoSystemName, when it has no such form.
bool NativeFromPath(const std::string& path, NativeName* native, Failure* failure);

// ---------------------------------------------------------------------------
// Files opened by path.

// Opens an existing file for reading. Other readers may hold it too; while a
// writer holds it (on Windows also while a conversion replaces it), opening
// fails with InUse. A folder fails (EISDIR on POSIX, ERROR_ACCESS_DENIED or
// the system's own refusal on Windows). With `waitForWriter` false a FIFO
// opens at once instead of waiting for its writer, so that what the file is
// can be looked at before anything is read (POSIX O_NONBLOCK, which a
// regular file's reads ignore); Windows never waits. `*facts` are what the
// open found the file to be, as LookUpHandle would tell them.
bool OpenForReading(const NativeName& path, bool waitForWriter, Handle* file, FileFacts* facts,
                    Failure* failure);

// Opens a file for writing in place, creating it or emptying it. A regular
// file is held exclusively: opening fails while anyone else reads or writes
// it, and it is emptied only once the hold is taken. Pipes and devices open
// as they are, neither held nor emptied. A folder fails, and so does the
// file `source` names (kSameAsSource), found by the open itself before a
// byte is written or emptied.
bool OpenForWriting(const NativeName& path, const std::optional<FileIdentity>& source,
                    Handle* file, Failure* failure);

enum class Standard { kInput, kOutput };

// A new handle of what standard input reads or standard output writes to,
// sharing its position and mode (a shell's ">>" appends). Closing it leaves
// the standard one open. On Windows the handle moves bytes as they are: no
// console translation.
bool DuplicateStandard(Standard which, Handle* file, Failure* failure);

// Opens the null device on each of standard input, output and error that
// is closed, so that no file the process opens takes their numbers and is
// then read or written as one of them. POSIX only; Windows has nothing to
// do. False when the null device cannot be opened.
bool OpenClosedStandardDescriptors();

// False, with the failure of a closed descriptor (EBADF), when `facts` are
// those of the null device opened in place of a closed standard stream:
// such a stream stays closed to the conversions, whatever name (/dev/stdin,
// /dev/fd/1) it is read or written by. Windows: always true.
bool RefuseClosedStream(const FileFacts& facts, Failure* failure);

// Reads up to `size` bytes (at most kMaxTransfer) at the file's position:
// `*got` is 0 at the end of the file. Interrupted reads are repeated.
bool ReadSome(Handle file, void* buffer, std::size_t size, std::size_t* got, Failure* failure);

// The same at `offset`, leaving the file's position where it was (pread on
// POSIX; on Windows a read at the offset after which the position is put
// back).
bool ReadSomeAt(Handle file, std::uint64_t offset, void* buffer, std::size_t size,
                std::size_t* got, Failure* failure);

// Writes all `size` bytes, in pieces of at most kMaxTransfer; false on any
// error. A write that takes nothing fails as a full disk (ENOSPC,
// ERROR_DISK_FULL) rather than loop for ever.
bool WriteAll(Handle file, const void* data, std::size_t size, Failure* failure);

// Writes all `size` bytes at `offset`, leaving the file's position where it
// was; false on any error.
bool WriteAllAt(Handle file, std::uint64_t offset, const void* data, std::size_t size,
                Failure* failure);

// What the open `file` is (its kind, identity, size and permissions).
bool LookUpHandle(Handle file, FileFacts* facts, Failure* failure);

// Closes a handle; false when the system reports an error on closing. On
// POSIX close is never repeated: the descriptor is gone even after EINTR.
bool Close(Handle handle, Failure* failure);

// ---------------------------------------------------------------------------
// Places: where a replacement puts its file.

// A file's place: its folder and its single name in that folder. On POSIX
// the folder is held open (`folder`), so every name a replacement touches is
// one name inside it and paths longer than the system's limit work;
// `folderPath` stays empty. On Windows `folder` stays kNoHandle: names are
// joined to `folderPath` and given to the system in their long form when
// they need it.
// Move-only; an open folder closes with it.
class Place {
 public:
  Place() = default;
  Place(Place&& other) noexcept;
  Place& operator=(Place&& other) noexcept;
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  ~Place();

  Handle folder = kNoHandle;
  NativeName folderPath;  // Windows: the folder as the path named it
  NativeName name;
};

// Follows links from `path` to the file they finally name, which need not
// exist: on POSIX symbolic links one by one (a dangling link names the file
// to create; a loop fails with ELOOP); on Windows through the system's final
// name of an existing file (a dangling link is refused).
bool ResolvePlace(const NativeName& path, Place* place, Failure* failure);

// What is at `place` now (kMissing when nothing is).
bool LookUpPlace(const Place& place, FileFacts* facts, Failure* failure);

// What `path` names, links followed (kMissing when nothing is).
bool LookUpPath(const NativeName& path, FileFacts* facts, Failure* failure);

// What standard output writes to; false when it is not open (on Windows also
// when it is a console or pipe, which no file can be).
bool LookUpStandardOutput(FileFacts* facts);

// Takes the writer's hold of the existing regular file at `place`: refused
// (InUse) while anyone else reads or writes it, and refused when the user may
// not write it (on Windows also when it is read-only, even to an
// administrator). POSIX: the file stays open with a write lock, `*hold` its
// descriptor (kNoHandle on a file system without locks). Windows: `*hold` is
// the named object; the file itself is not kept open, since the system
// refuses to replace a file that is open. The hold lasts until `*hold` is
// closed.
bool HoldForReplacing(const Place& place, Handle* hold, Failure* failure);

// ---------------------------------------------------------------------------
// The new file of a replacement (new_file.cpp builds on these).

// What an attempt to take a name came to.
enum class Naming { kDone, kTaken, kFailed };

// POSIX: opens a new file without a name in `place`'s folder (O_TMPFILE),
// provided the file can be named later (/proc is mounted). `*offered` is false,
// and nothing fails, where the file system or the system has no such files:
// the caller then uses a named file. Windows: never offered.
bool OpenUnnamed(const Place& place, Handle* file, bool* offered, Failure* failure);

// Creates the new file `name` in `place`'s folder, never opening a file that
// exists (kTaken then). Windows: a file whose own permissions are cut from
// its folder's passes them on from the start; the handle may delete the file.
Naming CreateNamed(const Place& place, const NativeName& name, Handle* file, Failure* failure);

// POSIX: gives the unnamed `file` the name `name` in `place`'s folder
// (kTaken when the name exists). Windows: never called (kFailed).
Naming NameUnnamed(Handle file, const Place& place, const NativeName& name, Failure* failure);

// Moves `from` (a name in `place`'s folder) over `place`'s own name in one
// step, replacing what is there. Windows: retried for about half a second
// while someone has the destination open, and on the disk when it returns
// (MOVEFILE_WRITE_THROUGH).
bool MoveOver(const Place& place, const NativeName& from, Failure* failure);

// What an exchange of two names came to.
enum class Exchange { kDone, kNothingThere, kUnsupported, kFailed };

// Swaps `other` (a name in `place`'s folder) and `place`'s own name in one
// step; `*displaced` is then what had `place`'s name, now named `other`
// (links followed). kNothingThere when `place`'s name is free, kUnsupported
// where the file system or the system cannot swap names (Windows always);
// both names are then as they were, and so after kFailed.
Exchange ExchangeNames(const Place& place, const NativeName& other, FileFacts* displaced,
                       Failure* failure);

// Brings the file's content to the disk.
bool SyncFile(Handle file, Failure* failure);

// Brings `place`'s folder entries to the disk. POSIX: a folder that cannot
// be opened to sync it (one the user may write but not list) is synced by
// syncing the file system of `published`; a file system that cannot sync
// folders counts as synced. Windows: nothing to do (MoveOver wrote through).
bool SyncFolder(const Place& place, Handle published, Failure* failure);

// Gives the new file the old one's: POSIX: permission bits, and owner and
// group as far as the system lets this user (an owner it refuses is not a
// failure); Windows: the attributes hidden, system, archive and not-indexed
// (its permissions came with CreateNamed, its owner is the user's).
bool CarryOver(Handle file, const FileFacts& old, Failure* failure);

// Closes the new `file` (if open) and removes the temporary `name` in
// `place`'s folder (if not empty); errors are ignored, nothing better can
// be done. Windows deletes through the handle first, which may delete what
// the name may not.
void DiscardNew(Handle file, const Place& place, const NativeName& name);

// How the cleanup on a signal finds a temporary file again: `folder` and
// `name` as RemoveInCleanup takes them (POSIX: the folder's descriptor and
// the single name; Windows: no handle and the full name).
void CleanupTarget(const Place& place, const NativeName& name, Handle* folder,
                   NativeName* target);

// Removes a temporary file from the signal or console handler: POSIX
// unlinkat, async-signal-safe; Windows DeleteFileW.
void RemoveInCleanup(Handle folder, const NativeChar* target);

// Random bits for temporary names: getrandom on POSIX (through the call
// table), with the clock, the process and a counter mixed in where it fails;
// the performance counter, the process and a counter on Windows.
std::uint64_t RandomBits();

// Prepares the process for its conversions, calling `cleanup` when an
// interrupt comes; it ends the process unless `cleanup` returns false (the
// process then finishes what it does). POSIX: a write to a closed pipe or
// beyond the file-size limit fails with an error instead of ending the
// process; SIGINT, SIGTERM, SIGHUP and SIGQUIT (unless ignored when the
// process started) call `cleanup` in the signal handler and then end the
// process by the same signal. Windows: Ctrl-C, Ctrl-Break and closing the
// console call `cleanup` on the system's handler thread, and the process ends
// with STATUS_CONTROL_C_EXIT.
void InstallInterruptHook(bool (*cleanup)());

// While deferred, an interrupt waits (POSIX: the four signals above are
// blocked) and comes when deferring ends. Windows: nothing to do.
void DeferInterrupts(bool defer);

// The same on every system: only closing the folder differs, and Close
// does that.
inline Place::Place(Place&& other) noexcept
    : folder(std::exchange(other.folder, kNoHandle)),
      folderPath(std::move(other.folderPath)),
      name(std::move(other.name)) {}

inline Place& Place::operator=(Place&& other) noexcept {
  if (this != &other) {
    Failure ignored;
    if (folder != kNoHandle) Close(folder, &ignored);
    folder = std::exchange(other.folder, kNoHandle);
    folderPath = std::move(other.folderPath);
    name = std::move(other.name);
  }
  return *this;
}

inline Place::~Place() {
  Failure ignored;
  if (folder != kNoHandle) Close(folder, &ignored);
}

}  // namespace trelmox::platform::os
