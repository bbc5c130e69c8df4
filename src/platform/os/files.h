#pragma once
// The operating system's files, behind a few operations with one-line
// contracts: the only code that calls the system for files, and all that the
// portable layers above (file.cpp, new_file.cpp, replace_file.cpp,
// destination.cpp, failure.cpp) use. How each system keeps a contract, and
// which of its calls tests can replace, is said in files_posix.cpp and
// files_win.cpp.
//
// Holds keep conversions from reading a file another one writes, and from
// writing a file anyone else uses; each source says what they are there and
// how far they bind other programs.

#include <cerrno>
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

// A path in path text (codepage.h) as the system names it; false, with the
// refusal kNoSystemName, when it has no such form.
bool NativeFromPath(const std::string& path, NativeName* native, Failure* failure);

// ---------------------------------------------------------------------------
// Files opened by path.

// Opens an existing file, never a folder, for reading, shared with readers
// and refused (InUse) while it is written or replaced; `*facts` are what the
// open found, as LookUpHandle tells them. A FIFO waits for its writer only
// with `waitForWriter`.
bool OpenForReading(const NativeName& path, bool waitForWriter, Handle* file, FileFacts* facts,
                    Failure* failure);

// Opens a file for writing in place: a regular file is created or held
// exclusively and then emptied, a pipe or device taken as it is; a folder, and
// the file `source` names (kSameAsSource, by the open itself), are refused.
bool OpenForWriting(const NativeName& path, const std::optional<FileIdentity>& source,
                    Handle* file, Failure* failure);

enum class Standard { kInput, kOutput };

// A handle of its own on standard input or output, sharing its position and
// mode (a shell's ">>" appends) and moving bytes untranslated.
bool DuplicateStandard(Standard which, Handle* file, Failure* failure);

// Puts a stand-in on each closed standard stream, so that no file the
// process opens is taken for one of them; false when it cannot.
bool OpenClosedStandardDescriptors();

// False, as a closed stream, when `facts` are a stand-in's: a closed
// standard stream stays closed to the conversions whatever name it is given.
bool RefuseClosedStream(const FileFacts& facts, Failure* failure);

// Reads up to `size` bytes (at most kMaxTransfer) at the file's position, or
// at `offset` leaving the position where it was; `*got` is 0 at the end.
bool ReadSome(Handle file, std::optional<std::uint64_t> offset, void* buffer, std::size_t size,
              std::size_t* got, Failure* failure);

// Writes all `size` bytes at the file's position, or at `offset` leaving the
// position where it was; a write that takes nothing fails as a full disk.
bool WriteAll(Handle file, std::optional<std::uint64_t> offset, const void* data,
              std::size_t size, Failure* failure);

// What the open `file` is (its kind, identity, size and permissions).
bool LookUpHandle(Handle file, FileFacts* facts, Failure* failure);

// Closes a handle, which is gone even when the system reports an error.
bool Close(Handle handle, Failure* failure);

// Owns a handle: closes it when it goes or takes another, unless Release
// hands it on first. Such a close ignores its errors and keeps the error
// number that the caller may still be reading.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(Handle handle) : handle_(handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.Release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ~OwnedHandle() { Reset(); }

  Handle get() const { return handle_; }
  Handle Release() { return std::exchange(handle_, kNoHandle); }
  void Reset(Handle handle = kNoHandle) {
    if (handle_ != kNoHandle && handle_ != handle) {
      const int saved = errno;
      Failure ignored;
      Close(handle_, &ignored);
      errno = saved;
    }
    handle_ = handle;
  }

 private:
  Handle handle_ = kNoHandle;
};

// ---------------------------------------------------------------------------
// Places: where a replacement puts its file.

// A file's place: its folder and its single name in that folder. The folder
// is held open (`folder`, POSIX) or named (`folderPath`, Windows), the other
// left empty. Move-only; an open folder closes with it.
struct Place {
  OwnedHandle folder;
  NativeName folderPath;  // Windows: the folder as the path named it, with its separator
  NativeName name;
};

// The place of the file `path` names once every link is followed; it need
// not exist.
bool ResolvePlace(const NativeName& path, Place* place, Failure* failure);

// What is at `place` now (kMissing when nothing is).
bool LookUpPlace(const Place& place, FileFacts* facts, Failure* failure);

// What `path` names, links followed (kMissing when nothing is).
bool LookUpPath(const NativeName& path, FileFacts* facts, Failure* failure);

// What standard output writes to; false when it is not open or is no file.
bool LookUpStandardOutput(FileFacts* facts);

// Holds the existing regular file at `place` for replacing while `*hold`
// owns the hold: refused (InUse) while anyone else uses it, and when the
// user may not write it.
bool HoldForReplacing(const Place& place, OwnedHandle* hold, Failure* failure);

// ---------------------------------------------------------------------------
// The new file of a replacement (new_file.cpp builds on these).

// What an attempt to take a name came to.
enum class Naming { kDone, kTaken, kFailed };

// Opens a new file without a name in `place`'s folder; `*offered` is false,
// and nothing fails, where there are no such files.
bool OpenUnnamed(const Place& place, Handle* file, bool* offered, Failure* failure);

// Creates the new file `name` in `place`'s folder, never opening one that
// exists (kTaken), with the permissions the file at `place` would pass on.
Naming CreateNamed(const Place& place, const NativeName& name, Handle* file, Failure* failure);

// Gives the unnamed `file` the name `name` in `place`'s folder (kTaken when
// the name exists).
Naming NameUnnamed(Handle file, const Place& place, const NativeName& name, Failure* failure);

// Moves `from` (a name in `place`'s folder) over `place`'s own name in one
// step, replacing what is there.
bool MoveOver(const Place& place, const NativeName& from, Failure* failure);

// What an exchange of two names came to.
enum class Exchange { kDone, kNothingThere, kUnsupported, kFailed };

// Swaps `other` (a name in `place`'s folder) and `place`'s own name in one
// step, `*displaced` what now has `other` (links followed); after anything
// but kDone both names are as they were.
Exchange ExchangeNames(const Place& place, const NativeName& other, FileFacts* displaced,
                       Failure* failure);

// Brings the file's content to the disk.
bool SyncFile(Handle file, Failure* failure);

// Starts bringing the file's content to the disk without waiting, so that a
// later SyncFile waits for less; only a hint, which nothing can make fail.
void StartSync(Handle file);

// Brings `place`'s folder entries, the name of `published` among them, to
// the disk.
bool SyncFolder(const Place& place, Handle published, Failure* failure);

// Gives the new `file` what it keeps of the `old` one's permissions, owner
// and attributes, as far as the system lets this user.
bool CarryOver(Handle file, const FileFacts& old, Failure* failure);

// Closes the new `file` (if open) and removes the temporary `name` in
// `place`'s folder (if not empty); errors are ignored.
void DiscardNew(Handle file, const Place& place, const NativeName& name);

// What RemoveInCleanup is given, beside `place.folder`, to find the
// temporary `name` in `place`'s folder again.
NativeName CleanupTarget(const Place& place, const NativeName& name);

// Removes a temporary file from the interrupt handler.
void RemoveInCleanup(Handle folder, const NativeChar* target);

// Random bits for temporary names, different in each process and call.
std::uint64_t RandomBits();

// Calls `cleanup` when an interrupt comes, and then ends the process unless
// `cleanup` returns false; a write to a closed pipe fails instead of ending it.
void InstallInterruptHook(bool (*cleanup)());

// While deferred, an interrupt waits, and comes when deferring ends.
void DeferInterrupts(bool defer);

// ---------------------------------------------------------------------------
// The system's failures (failure.h): the words and the kind of its number.

std::string SystemWords(long code);
FailureKind SystemKind(long code);

}  // namespace trelmox::platform::os
