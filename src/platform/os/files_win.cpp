// The file primitives on Windows. Every call to the system for files goes
// through the table of win_calls.h, so that tests can make any one of them
// fail; only calls that touch no file are made directly (the last error,
// the clock and process that seed temporary names, the console's handler,
// the system's words for an error).
//
// Names: a path is made full by the system (which also drops a trailing dot
// or blank of the last name, as every Windows call does, so "list.vorn." is
// list.vorn here too), and any name handed to the system that reaches the
// classic limit of MAX_PATH characters takes the "\\?\" form, so that any
// length the file system allows works.
//
// Holds: a reader shares the file with other readers but no writer, a
// writer with nobody; the system checks the share modes before it empties a
// file, so a file someone else has open is never emptied. The system may
// refuse to replace a file that anyone has open, even one who shares
// deletion (Wine always does), so no hold is kept open on a file being
// replaced: when the replacement begins, the destination is opened for
// writing, sharing only deletion, which fails while anyone else reads or
// writes it or when the user may not write it; and the replace fails,
// leaving the old file, while anyone has it open then. Between the two,
// conversions keep each other out by a named object of the system for the
// file, as advisory as the record locks on POSIX; a reader asks for it too.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "platform/os/bit_mix.h"
#include "platform/os/files.h"
#include "platform/os/win_calls.h"

namespace trelmox::platform::os {
namespace {

const WinCalls& Calls() { return CurrentWinCalls(); }

bool FailWith(DWORD error, Failure* failure) { return FailAs({static_cast<long>(error)}, failure); }

bool Fail(Failure* failure) { return FailWith(GetLastError(), failure); }

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

constexpr wchar_t kLongPrefix[] = L"\\\\?\\";
constexpr wchar_t kDevicePrefix[] = L"\\\\.\\";

// `full` (a full, normalised path) as the system takes it at any length:
// unchanged below MAX_PATH characters or when it already names the system's
// own namespaces; otherwise "\\?\" before a drive path, "\\?\UNC\" in place
// of a share's leading "\\".
WideString LongForm(const WideString& full) {
  if (full.size() < MAX_PATH || full.starts_with(kLongPrefix) || full.starts_with(kDevicePrefix)) {
    return full;
  }
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return kLongPrefix + full;
}

// The full form of `path`, normalised by the system, in its long form when
// it needs one.
bool FullName(const WideString& path, WideString* full) {
  const DWORD needed = Calls().getFullPathName(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return false;
  WideString buffer(needed, L'\0');
  const DWORD length = Calls().getFullPathName(path.c_str(), needed, buffer.data(), nullptr);
  if (length == 0 || length >= needed) return false;
  buffer.resize(length);
  *full = LongForm(buffer);
  return true;
}

// The full name of `name` in `place`'s folder, in its long form when it
// needs one (a short folder with a long name, or a temporary name longer
// than the file's).
WideString JoinedName(const Place& place, const WideString& name) {
  return LongForm(place.folderPath + name);
}

// `full` as a folder, with its closing separator, and a name in it.
void Split(const WideString& full, Place* place) {
  const std::size_t nameStart = full.find_last_of(L"\\/") + 1;
  place->folderPath = full.substr(0, nameStart);
  place->name = full.substr(nameStart);
}

// True when there is a file at `path` and it has `attribute`.
bool HasAttribute(const NativeName& path, DWORD attribute) {
  const DWORD attributes = Calls().getFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & attribute) != 0;
}

// Opens `path` only to ask about it; links are followed.
HANDLE OpenToAsk(const WideString& path) {
  return Calls().createFile(path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A file's identity as Windows 8 and later give it: the volume's 64-bit
// serial number and a 128-bit file ID, which ReFS needs (its 64-bit file
// index need not be unique). The upper half is mixed into the lower one;
// on NTFS it is zero and the identity is the file index. False, the
// identity left as it is, where the system cannot tell (Windows 7).
bool FullIdentity(HANDLE handle, FileIdentity* identity) {
  struct FileIdInformation {  // FILE_ID_INFO
    ULONGLONG volumeSerialNumber;
    unsigned char fileId[16];
  };
  constexpr auto kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);
  FileIdInformation info{};
  if (!Calls().getFileInformationEx(handle, kFileIdInfo, &info, sizeof info)) return false;
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::memcpy(&low, info.fileId, sizeof low);
  std::memcpy(&high, info.fileId + sizeof low, sizeof high);
  // Mixed, the upper half stays zero when it is, and IDs made of a folder's
  // number and a file's number do not cancel out.
  *identity = {info.volumeSerialNumber, low ^ MixBits(high)};
  return true;
}

// The kind of `handle` (FILE_TYPE_DISK, _CHAR, _PIPE or _UNKNOWN); false,
// with the error, when the system cannot tell: a failure also answers
// FILE_TYPE_UNKNOWN, told apart by the error it leaves.
bool TypeOf(HANDLE handle, DWORD* type) {
  SetLastError(NO_ERROR);
  *type = Calls().getFileType(handle);
  return *type != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

bool FactsOf(HANDLE handle, FileFacts* facts) {
  *facts = FileFacts();
  DWORD type = 0;
  if (!TypeOf(handle, &type)) return false;
  if (type != FILE_TYPE_DISK) {
    facts->kind = FileKind::kOther;
    // A console or pipe has no file index; its handle value tells it apart.
    facts->identity = {0xFFFFFFFFu,
                       static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle))};
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!Calls().getFileInformation(handle, &info)) return false;
  facts->kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::kFolder
                                                                   : FileKind::kRegular;
  facts->identity = {info.dwVolumeSerialNumber,
                     (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  FullIdentity(handle, &facts->identity);
  facts->attributes = info.dwFileAttributes;
  facts->changed = (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                   info.ftLastWriteTime.dwLowDateTime;
  if (facts->kind == FileKind::kRegular) {
    facts->size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  }
  return true;
}

// The path by which the system knows the open file, every link followed:
// with its drive letter or share, or, on a volume that has neither, with the
// volume's own name. Names that cannot be normalised (some network file
// systems) are taken as opened.
bool FinalName(HANDLE handle, WideString* final) {
  constexpr DWORD kForms[] = {FILE_NAME_NORMALIZED | VOLUME_NAME_DOS,
                              FILE_NAME_OPENED | VOLUME_NAME_DOS,
                              FILE_NAME_NORMALIZED | VOLUME_NAME_GUID};
  for (const DWORD form : kForms) {
    const DWORD needed = Calls().getFinalPathName(handle, nullptr, 0, form);
    if (needed == 0) continue;
    WideString buffer(needed, L'\0');
    const DWORD length = Calls().getFinalPathName(handle, buffer.data(), needed, form);
    if (length == 0 || length >= needed) continue;
    buffer.resize(length);
    *final = std::move(buffer);
    return true;
  }
  return false;
}

// The volume and the file index, in hexadecimal digits.
WideString HoldName(const FileIdentity& identity) {
  WideString name = L"Local\\trelmox-hold-";
  for (const std::uint64_t value : {identity.volume, identity.index}) {
    for (int shift = 60; shift >= 0; shift -= 4) {
      name.push_back(L"0123456789abcdef"[(value >> shift) & 0xFu]);
    }
  }
  return name;
}

// The hold that conversions take on a file they replace: a named object of
// the system, named after the file's identity (so every name of the file
// leads to it), that exists exactly as long as its holder keeps it open.
// False, with the refusal InUse, when another process has it (or another
// user, whose object this user may not open). The name lives in the
// session's own namespace, where every process may create objects (the
// global one may be closed to a sandboxed process); conversions of other
// sessions are kept out by the share modes alone.
bool TakeNamedHold(const FileIdentity& identity, OwnedHandle* hold, Failure* failure) {
  const HANDLE named = Calls().createMutex(nullptr, FALSE, HoldName(identity).c_str());
  const DWORD error = GetLastError();
  hold->Reset(FromHandle(named));
  const bool taken = hold->get() != kNoHandle;
  if (error == ERROR_ALREADY_EXISTS || (!taken && error == ERROR_ACCESS_DENIED)) {
    hold->Reset();
    return FailAs(InUse(ERROR_SHARING_VIOLATION), failure);
  }
  return taken || FailWith(error, failure);
}

// The permissions of the file at `path` when they are its own: a list of
// who may do what that does not follow its folder's (inheritance cut, as
// making a file private does). Empty when the file follows its folder, when
// there is no file, or when the file system keeps no such list.
std::vector<unsigned char> OwnPermissionsOf(const WideString& path) {
  DWORD needed = 0;
  Calls().getFileSecurity(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<unsigned char> descriptor(needed);
  if (!Calls().getFileSecurity(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed,
                               &needed)) {
    return {};
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(descriptor.data(), &control, &revision) ||
      (control & SE_DACL_PROTECTED) == 0) {
    return {};
  }
  return descriptor;
}

// True when another conversion holds the file `facts` describe while it
// replaces it. The replacement takes its hold by the file's identity, not by
// keeping the file open, so a reader asks for the hold by name.
bool HeldForReplacing(const FileFacts& facts) {
  if (facts.kind != FileKind::kRegular) return false;
  const OwnedHandle hold(
      FromHandle(Calls().openMutex(SYNCHRONIZE, FALSE, HoldName(facts.identity).c_str())));
  return hold.get() != kNoHandle;
}

// Why opening `path` failed: a share-mode refusal is another program's
// hold, and a folder (which the system refuses as access denied) is named
// as such.
bool OpenFailed(const NativeName& path, Failure* failure) {
  const DWORD error = GetLastError();
  if (error == ERROR_SHARING_VIOLATION) return FailAs(InUse(ERROR_SHARING_VIOLATION), failure);
  if (error == ERROR_ACCESS_DENIED && HasAttribute(path, FILE_ATTRIBUTE_DIRECTORY)) {
    return FailAs({static_cast<long>(error), Refusal::kFolder}, failure);
  }
  return FailWith(error, failure);
}

// A transfer at an offset moves the position of a synchronous handle: where
// it is now, to be put back after (SetPosition).
bool GetPosition(HANDLE handle, LARGE_INTEGER* position, Failure* failure) {
  return Calls().setFilePointer(handle, LARGE_INTEGER{}, position, FILE_CURRENT) || Fail(failure);
}

bool SetPosition(HANDLE handle, LARGE_INTEGER position, Failure* failure) {
  return Calls().setFilePointer(handle, position, nullptr, FILE_BEGIN) || Fail(failure);
}

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

bool (*g_cleanup)() = nullptr;

// Runs on a thread of its own when the console sends Ctrl-C, Ctrl-Break or
// its close. A new file still open is deleted once the process ends, which
// it does here with the status the system's own handler gives (Wine's would
// give 0, a success).
BOOL WINAPI CleanUpAndExit(DWORD) {
  if (g_cleanup != nullptr && !g_cleanup()) return TRUE;
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

// The full path, normalised by the system, in its long form when it needs
// one (see Names above).
bool NativeFromPath(const std::string& path, NativeName* native, Failure* failure) {
  WideString wide;
  if (path.empty() || !PathToWide(path, &wide) || !FullName(wide, native)) {
    return FailAs({0, Refusal::kNoSystemName}, failure);
  }
  return true;
}

// Shared with readers only; a folder fails as ERROR_ACCESS_DENIED, named as
// a folder (OpenFailed). Nothing here waits for a writer.
bool OpenForReading(const NativeName& path, bool /*waitForWriter*/, Handle* file, FileFacts* facts,
                    Failure* failure) {
  *file = kNoHandle;
  const HANDLE handle = Calls().createFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return OpenFailed(path, failure);
  OwnedHandle guard(FromHandle(handle));
  if (!FactsOf(handle, facts)) return Fail(failure);
  // No conversion reads a file that another one is about to replace.
  if (HeldForReplacing(*facts)) return FailAs(InUse(ERROR_SHARING_VIOLATION), failure);
  *file = guard.Release();
  return true;
}

bool OpenForWriting(const NativeName& path, const std::optional<FileIdentity>& source,
                    Handle* file, Failure* failure) {
  *file = kNoHandle;
  const HANDLE handle = Calls().createFile(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return OpenFailed(path, failure);
  OwnedHandle guard(FromHandle(handle));
  // The file opened, before it is emptied (the source's share mode keeps
  // this open out already; the check costs one look).
  FileFacts opened;
  const bool looked = FactsOf(handle, &opened);
  if (looked && source && SameFile(opened.identity, *source)) {
    return FailAs({0, Refusal::kSameAsSource}, failure);
  }
  // Devices and pipes are written as they are; a file, held by the open,
  // is emptied.
  if (!looked || (opened.kind == FileKind::kRegular && !Calls().setEndOfFile(handle))) {
    return Fail(failure);
  }
  *file = guard.Release();
  return true;
}

// A duplicate of the standard handle, which moves bytes as they are (no
// console translation).
bool DuplicateStandard(Standard which, Handle* file, Failure* failure) {
  *file = kNoHandle;
  const HANDLE standard =
      Calls().getStdHandle(which == Standard::kInput ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
  if (FromHandle(standard) == kNoHandle) return FailWith(ERROR_INVALID_HANDLE, failure);
  HANDLE copy = nullptr;
  if (!Calls().duplicateHandle(GetCurrentProcess(), standard, GetCurrentProcess(), &copy, 0, FALSE,
                               DUPLICATE_SAME_ACCESS)) {
    return Fail(failure);
  }
  *file = FromHandle(copy);
  return true;
}

// The standard handles are kept apart from the files a process opens, which
// never take their place: a closed one needs no stand-in.
bool OpenClosedStandardDescriptors() { return true; }

bool RefuseClosedStream(const FileFacts&, Failure*) { return true; }

bool ReadSome(Handle file, std::optional<std::uint64_t> offset, void* buffer, std::size_t size,
              std::size_t* got, Failure* failure) {
  *got = 0;
  const HANDLE handle = AsHandle(file);
  LARGE_INTEGER position{};
  if (offset && !GetPosition(handle, &position, failure)) return false;
  OVERLAPPED at = At(offset.value_or(0));
  const DWORD chunk = static_cast<DWORD>(std::min(size, kMaxTransfer));
  DWORD count = 0;
  const bool read = Calls().readFile(handle, buffer, chunk, &count, offset ? &at : nullptr) != 0;
  const DWORD error = GetLastError();
  if (offset && !SetPosition(handle, position, failure)) return false;
  // The end: a pipe whose writer has gone, or a read at an offset past the end.
  if (!read) {
    return error == (offset ? ERROR_HANDLE_EOF : ERROR_BROKEN_PIPE) || FailWith(error, failure);
  }
  *got = count;
  return true;
}

bool WriteAll(Handle file, std::optional<std::uint64_t> offset, const void* data,
              std::size_t size, Failure* failure) {
  const HANDLE handle = AsHandle(file);
  LARGE_INTEGER position{};
  if (offset && !GetPosition(handle, &position, failure)) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    OVERLAPPED at = At(offset.value_or(0));
    const DWORD chunk = static_cast<DWORD>(std::min(size, kMaxTransfer));
    DWORD written = 0;
    if (!Calls().writeFile(handle, bytes, chunk, &written, offset ? &at : nullptr)) {
      return Fail(failure);
    }
    if (written == 0) return FailWith(ERROR_DISK_FULL, failure);
    bytes += written;
    size -= written;
    if (offset) *offset += written;
  }
  return !offset || SetPosition(handle, position, failure);
}

bool LookUpHandle(Handle file, FileFacts* facts, Failure* failure) {
  return FactsOf(AsHandle(file), facts) || Fail(failure);
}

bool Close(Handle handle, Failure* failure) {
  return Calls().closeHandle(AsHandle(handle)) || Fail(failure);
}

bool ResolvePlace(const NativeName& path, Place* place, Failure* failure) {
  *place = Place();
  // An existing file is named by the path the system reaches through every
  // link; MoveFileExW would otherwise replace a link to it by the new file.
  const HANDLE handle = OpenToAsk(path);
  if (handle == INVALID_HANDLE_VALUE) {
    if (!IsMissing(GetLastError())) return Fail(failure);
    // Nothing there, or a link that leads nowhere: a dangling link is refused
    // rather than replaced by a plain file.
    if (HasAttribute(path, FILE_ATTRIBUTE_REPARSE_POINT)) {
      return FailAs({ERROR_CANT_RESOLVE_FILENAME, Refusal::kDanglingLink}, failure);
    }
    Split(path, place);
    return true;
  }
  const OwnedHandle guard(FromHandle(handle));
  DWORD type = 0;
  if (!TypeOf(handle, &type)) return Fail(failure);
  // A device or pipe has no final name, and is refused as it is. So is a
  // file whose final name the system cannot give (Wine cannot beyond
  // MAX_PATH) as long as its own name is no link: that name is where it is.
  WideString final = path;
  if (type == FILE_TYPE_DISK && !FinalName(handle, &final)) {
    const DWORD error = GetLastError();
    const DWORD attributes = Calls().getFileAttributes(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return FailWith(error, failure);
    }
  }
  Split(final, place);
  return true;
}

bool LookUpPath(const NativeName& path, FileFacts* facts, Failure* failure) {
  const OwnedHandle opened(FromHandle(OpenToAsk(path)));
  if (opened.get() == kNoHandle) {
    *facts = FileFacts();
    return IsMissing(GetLastError()) || Fail(failure);
  }
  return LookUpHandle(opened.get(), facts, failure);
}

bool LookUpPlace(const Place& place, FileFacts* facts, Failure* failure) {
  return LookUpPath(JoinedName(place, place.name), facts, failure);
}

bool LookUpStandardOutput(FileFacts* facts) {
  const HANDLE output = Calls().getStdHandle(STD_OUTPUT_HANDLE);
  if (FromHandle(output) == kNoHandle) return false;
  if (FactsOf(output, facts)) return facts->kind != FileKind::kOther;
  // Wine cannot tell the volume of a file that a POSIX parent handed over
  // as a standard stream, nor anything that needs it; its file ID alone
  // still tells whether it is a file this process reads.
  DWORD type = 0;
  *facts = FileFacts();
  if (!FullIdentity(output, &facts->identity) || !TypeOf(output, &type) ||
      type != FILE_TYPE_DISK) {
    return false;
  }
  facts->identity.volume = kUnknownVolume;
  facts->kind = FileKind::kRegular;
  return true;
}

// The hold is the named object of the file's identity (TakeNamedHold); the
// file itself is not kept open (see Holds above).
bool HoldForReplacing(const Place& place, OwnedHandle* hold, Failure* failure) {
  hold->Reset();
  const WideString path = JoinedName(place, place.name);
  // A read-only file is not replaced, even where the system would let the
  // user open it for writing (an administrator, or Wine run by root).
  if (HasAttribute(path, FILE_ATTRIBUTE_READONLY)) {
    return FailAs({ERROR_ACCESS_DENIED, Refusal::kReadOnly}, failure);
  }
  FileFacts facts;
  if (!LookUpPath(path, &facts, failure)) return false;
  OwnedHandle named;
  if (!TakeNamedHold(facts.identity, &named, failure)) return false;
  // Opened for writing, sharing only deletion, and closed at once.
  const HANDLE handle = Calls().createFile(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return OpenFailed(path, failure);
  Calls().closeHandle(handle);
  *hold = std::move(named);
  return true;
}

// Windows has no files without a name: never offered, and so NameUnnamed is
// never called.
bool OpenUnnamed(const Place&, Handle* file, bool* offered, Failure*) {
  *file = kNoHandle;
  *offered = false;
  return true;
}

Naming CreateNamed(const Place& place, const NativeName& name, Handle* file, Failure* failure) {
  // A file with permissions of its own passes them on from the start: its
  // new content is never open to those its folder would let in. A file that
  // follows its folder's gets the same from the folder. Its owner becomes
  // the user: Windows lets only an administrator give a file away.
  const std::vector<unsigned char> permissions = OwnPermissionsOf(JoinedName(place, place.name));
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof security;
  security.lpSecurityDescriptor = const_cast<unsigned char*>(permissions.data());
  // Deletion is asked for now: permissions carried over need not let the
  // user delete the file by its name when the replacement is given up.
  // CREATE_NEW never opens a file that exists.
  SECURITY_ATTRIBUTES* const given = permissions.empty() ? nullptr : &security;
  *file = FromHandle(Calls().createFile(JoinedName(place, name).c_str(), GENERIC_WRITE | DELETE,
                                        FILE_SHARE_DELETE, given, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (*file != kNoHandle) return Naming::kDone;
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return Naming::kTaken;
  FailWith(error, failure);
  return Naming::kFailed;
}

Naming NameUnnamed(Handle, const Place&, const NativeName&, Failure* failure) {
  FailWith(ERROR_NOT_SUPPORTED, failure);
  return Naming::kFailed;
}

// No call exchanges two names in one step.
Exchange ExchangeNames(const Place&, const NativeName&, FileFacts*, Failure*) {
  return Exchange::kUnsupported;
}

bool MoveOver(const Place& place, const NativeName& from, Failure* failure) {
  const WideString source = JoinedName(place, from);
  const WideString target = JoinedName(place, place.name);
  // Refused while anyone has the destination open. Programs that look at a
  // file for a moment (an indexer, a virus scanner, another conversion
  // checking its source) should not fail the save, so the replace is tried
  // again for about half a second before the save gives up.
  constexpr int kTries = 25;
  for (int attempt = 1;; ++attempt) {
    if (Calls().moveFile(source.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    const DWORD error = GetLastError();
    if (attempt == kTries || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)) {
      return FailWith(error, failure);
    }
    Calls().sleep(20);
  }
}

bool SyncFile(Handle file, Failure* failure) {
  return Calls().flushFileBuffers(AsHandle(file)) || Fail(failure);
}

// Windows has no call that starts the writing without waiting for it.
void StartSync(Handle) {}

bool SyncFolder(const Place&, Handle, Failure*) {
  // MOVEFILE_WRITE_THROUGH returns only once the move is on the disk.
  return true;
}

// The attributes hidden, system, archive and not-indexed: the permissions
// came with CreateNamed, and the owner is the user.
bool CarryOver(Handle file, const FileFacts& old, Failure* failure) {
  FILE_BASIC_INFO basic{};
  if (!Calls().getFileInformationEx(AsHandle(file), FileBasicInfo, &basic, sizeof basic)) {
    return Fail(failure);
  }
  constexpr DWORD kCarried = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                             FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  // NORMAL stands alone: it means no other attribute is set.
  const DWORD carried = old.attributes & kCarried;
  basic.FileAttributes = carried != 0 ? carried : DWORD{FILE_ATTRIBUTE_NORMAL};
  if (!Calls().setFileInformation(AsHandle(file), FileBasicInfo, &basic, sizeof basic)) {
    return Fail(failure);
  }
  return true;
}

void DiscardNew(Handle file, const Place& place, const NativeName& name) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  // Through the handle first: it may delete what the name may not.
  const bool deleted = file != kNoHandle && !name.empty() &&
                       Calls().setFileInformation(AsHandle(file), FileDispositionInfo,
                                                  &disposition, sizeof disposition);
  if (file != kNoHandle) Calls().closeHandle(AsHandle(file));
  if (deleted || name.empty()) return;
  // The full name is made in memory, which may run out on the way out of a
  // failed replacement: the file then stays, as when deleting it fails.
  try {
    Calls().deleteFile(JoinedName(place, name).c_str());
  } catch (const std::bad_alloc&) {
  }
}

// The full name: a place holds no folder open here.
NativeName CleanupTarget(const Place& place, const NativeName& name) {
  return JoinedName(place, name);
}

void RemoveInCleanup(Handle, const NativeChar* target) { Calls().deleteFile(target); }

// The performance counter and the process (ClockBits).
std::uint64_t RandomBits() {
  LARGE_INTEGER ticks{};
  QueryPerformanceCounter(&ticks);
  return ClockBits(static_cast<std::uint64_t>(ticks.QuadPart), GetCurrentProcessId());
}

// Ctrl-C, Ctrl-Break and closing the console call `cleanup` on the system's
// handler thread (CleanUpAndExit). A write to a closed pipe fails anyway.
void InstallInterruptHook(bool (*cleanup)()) {
  g_cleanup = cleanup;
  SetConsoleCtrlHandler(CleanUpAndExit, TRUE);
}

// Nothing to do on Windows.
void DeferInterrupts(bool) {}

FailureKind SystemKind(long code) {
  switch (code) {
    // Another program's share mode or lock is what a held file shows.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return FailureKind::kInUse;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return FailureKind::kOutOfMemory;
    // What a write to a pipe gives once its reader has closed its end.
    case ERROR_NO_DATA:
    case ERROR_BROKEN_PIPE:
      return FailureKind::kClosedPipe;
    default:
      return FailureKind::kOther;
  }
}

std::string SystemWords(long code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  WideString words = length > 0 ? WideString(text, length) : WideString();
  if (text != nullptr) LocalFree(text);
  // The system ends its words with a full stop and a line end.
  words.erase(words.find_last_not_of(L"\r\n. ") + 1);  // npos + 1: words of nothing else go
  if (words.empty()) return "system error " + std::to_string(code);
  // Messages are path text, as the names in them are.
  std::string shown;
  WideToPath(words, &shown);
  return shown;
}

}  // namespace trelmox::platform::os
