// The file primitives on POSIX. Every call on a file goes through the table
// of posix_calls.h, so that tests can make any one of them fail; the signal
// calls, the clock, getpid and the signal handler's unlinkat do not.
//
// Holds are fcntl record locks, shared for readers and exclusive for
// writers, and advisory: other programs that take none are not kept out.
// They belong to the process, not to an open file description: a hold ends
// exactly when the process closes the file (never later because a forked
// child or a reader of /proc still has the description), and two opens of
// one file in the same process never lock each other out. The flip side:
// closing any descriptor of a file drops the process's locks on it. So the
// descriptors of a file opened here are closed together: closing one while
// another of the same file is still open only marks it, and the last one's
// close closes them all. No caller needs to know the rule.
//
// Paths of any length: a path longer than the system's limit is opened a
// piece at a time, each piece relative to the folder the previous one opened.
// A place holds its folder open, so that every name a replacement touches is
// one name inside it.
//
// Interrupted calls are repeated; a close never is, the descriptor being gone
// even after EINTR.

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>  // RENAME_EXCHANGE
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <new>
#include <vector>
#include <utility>

#include "platform/codepage.h"
#include "platform/os/bit_mix.h"
#include "platform/os/files.h"
#include "platform/os/posix_calls.h"

namespace trelmox::platform::os {
namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask
constexpr auto kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

// A symbolic link followed more often than this is taken for a loop, as the
// system itself does.
constexpr int kMaxLinkHops = 40;

// Repeats a system call that a signal interrupted before it did anything.
template <typename Call>
auto RetryOnInterrupt(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

const PosixCalls& Calls() { return CurrentPosixCalls(); }

bool Fail(Failure* failure) { return FailAs({errno}, failure); }

bool FailWith(int error, Failure* failure) { return FailAs({error}, failure); }

// The descriptor of the folder a place holds open.
int FolderOf(const Place& place) { return static_cast<int>(place.folder.get()); }

int OpenAt(int folder, const char* name, int flags, mode_t mode) {
  return RetryOnInterrupt([&] { return Calls().openat(folder, name, flags, mode); });
}

// Opens the folder `path` names from the folder `base`, as a place to look
// names up in (O_PATH: needs no read permission). A path beyond the
// system's limit is opened in pieces cut after slashes, each from the folder
// the previous one opened. A descriptor, or -1 with errno set.
int OpenFolder(int base, const std::string& path) {
  constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  OwnedHandle opened;  // the folder of the pieces so far
  int from = base;
  std::size_t start = 0;
  while (path.size() - start >= PATH_MAX) {
    const std::size_t slash = path.rfind('/', start + PATH_MAX - 2);
    if (slash == std::string::npos || slash < start) {
      errno = ENAMETOOLONG;  // one name longer than the limit
      return -1;
    }
    const std::string piece = path.substr(start, slash + 1 - start);
    const int next = OpenAt(from, piece.c_str(), kFlags, 0);
    if (next < 0) return -1;
    opened.Reset(next);
    from = next;
    // The next piece starts at a name: a slash would take it from the root.
    start = std::min(path.find_first_not_of('/', slash), path.size());
  }
  return OpenAt(from, start < path.size() ? path.c_str() + start : ".", kFlags, 0);
}

// Opens the folder of `path`, from the folder `base`, into `place`, with the
// path's last name ("." when it ends in a slash). False with errno set.
bool OpenPlace(int base, const std::string& path, Place* place) {
  const std::size_t nameStart = path.rfind('/') + 1;  // 0 without a slash
  // Single characters go in as std::string(count, char): GCC 12 at -O3
  // warns falsely of overlapping copies when a literal is assigned here.
  const int fd = OpenFolder(base, nameStart == 0 ? std::string(1, '.') : path.substr(0, nameStart));
  if (fd < 0) return false;
  place->folder.Reset(fd);
  place->name = nameStart == path.size() ? std::string(1, '.') : path.substr(nameStart);
  return true;
}

// Calls `at(folder, name)`, which returns false with `*failure` set, for
// `path` whatever its length: the whole path from the working folder when it
// fits the system's limit, otherwise its last name in its folder.
template <typename At>
bool AtAnyLength(const std::string& path, Failure* failure, At at) {
  if (path.size() < PATH_MAX) return at(AT_FDCWD, path.c_str());
  Place place;
  if (!OpenPlace(AT_FDCWD, path, &place)) return Fail(failure);
  return at(FolderOf(place), place.name.c_str());
}

FileFacts FactsFrom(const struct stat& info) {
  FileFacts facts;
  if (S_ISREG(info.st_mode)) {
    facts.kind = FileKind::kRegular;
    facts.size = static_cast<std::uint64_t>(info.st_size);
  } else if (S_ISDIR(info.st_mode)) {
    facts.kind = FileKind::kFolder;
  } else {
    facts.kind = FileKind::kOther;
  }
  facts.identity = {static_cast<std::uint64_t>(info.st_dev),
                    static_cast<std::uint64_t>(info.st_ino)};
  facts.permissions = info.st_mode & 07777;
  facts.owner = info.st_uid;
  facts.group = info.st_gid;
  facts.changed = static_cast<std::uint64_t>(info.st_ctim.tv_sec) * 1000000000u +
                  static_cast<std::uint64_t>(info.st_ctim.tv_nsec);
  return facts;
}

// What `name` in `folder` is, links followed (kMissing when nothing is).
bool LookUpAt(int folder, const char* name, FileFacts* facts, Failure* failure) {
  struct stat info {};
  *facts = FileFacts();
  if (RetryOnInterrupt([&] { return Calls().fstatat(folder, name, &info, 0); }) == 0) {
    *facts = FactsFrom(info);
    return true;
  }
  return errno == ENOENT || Fail(failure);
}

// Takes a hold of type F_RDLCK or F_WRLCK on `fd` without waiting: InUse
// while another process holds the file. `*locked` tells whether a lock was
// taken (not on a file system without locks).
bool TakeHold(int fd, short type, bool* locked, Failure* failure) {
  *locked = false;
  if (RetryOnInterrupt([&] { return Calls().lock(fd, type); }) == 0) {
    *locked = true;
    return true;
  }
  // No locks on this file system at all (some network file systems): the
  // file is used without a hold rather than not at all.
  if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return true;
  if (errno == EAGAIN || errno == EACCES) return FailAs(InUse(errno), failure);
  return Fail(failure);
}

// The descriptors of regular files opened by OpenHeld that the caller has
// not closed, and those whose close waits for another descriptor of the
// same file.
struct OpenedFile {
  int fd;
  FileIdentity identity;
  bool closed;  // by the caller; the system's close waits
};

std::mutex g_openedLock;
std::vector<OpenedFile> g_opened;

// Records a descriptor just opened on a regular file; ENOMEM when there is
// no memory to record it.
bool RecordOpened(int fd, const FileIdentity& identity, Failure* failure) {
  const std::lock_guard<std::mutex> hold(g_openedLock);
  try {
    g_opened.push_back({fd, identity, false});
  } catch (const std::bad_alloc&) {
    return FailWith(ENOMEM, failure);
  }
  return true;
}

// Closes `fd` as the rule at the top of this file says: not at all while
// another recorded descriptor of its file is open; otherwise with every
// descriptor of that file whose close waited. The result is `fd`'s own.
int CloseRecorded(int fd) {
  const std::lock_guard<std::mutex> hold(g_openedLock);
  const auto self = std::find_if(g_opened.begin(), g_opened.end(),
                                 [&](const OpenedFile& f) { return f.fd == fd && !f.closed; });
  if (self != g_opened.end()) {
    self->closed = true;
    const FileIdentity identity = self->identity;
    const auto sameFile = [&](const OpenedFile& f) { return f.identity == identity; };
    const auto stillOpen = [&](const OpenedFile& f) { return sameFile(f) && !f.closed; };
    if (std::any_of(g_opened.begin(), g_opened.end(), stillOpen)) return 0;
    for (const OpenedFile& f : g_opened) {
      if (sameFile(f) && f.fd != fd) Calls().close(f.fd);
    }
    std::erase_if(g_opened, sameFile);
  }
  return Calls().close(fd);
}

// Opens `path` with `flags`, never a folder nor the file `source` names
// (that check is on the file opened, whatever the path named when it was
// looked at: the process's own read lock on the source would not keep its
// write lock out). A regular file is held by a lock that follows the access
// and recorded; one opened for writing is emptied once held, so that a file
// someone else has open never is. Pipes and devices are taken as they are.
bool OpenHeld(const std::string& path, int flags, const std::optional<FileIdentity>& source,
              Handle* file, FileFacts* facts, Failure* failure) {
  *file = kNoHandle;
  int fd = -1;
  const auto open = [&](int folder, const char* name) {
    fd = OpenAt(folder, name, flags, kNewFileMode);
    return fd >= 0 || Fail(failure);
  };
  if (!AtAnyLength(path, failure, open)) return false;
  OwnedHandle guard(fd);
  if (!LookUpHandle(fd, facts, failure)) return false;
  if (facts->kind == FileKind::kFolder) return FailWith(EISDIR, failure);
  if (source && SameFile(facts->identity, *source)) {
    return FailAs({0, Refusal::kSameAsSource}, failure);
  }
  if (facts->kind == FileKind::kRegular) {
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    bool locked = false;
    if (!TakeHold(fd, writing ? F_WRLCK : F_RDLCK, &locked, failure)) return false;
    if (writing && RetryOnInterrupt([&] { return Calls().ftruncate(fd, 0); }) != 0) {
      return Fail(failure);
    }
    if (!RecordOpened(fd, facts->identity, failure)) return false;
  }
  *file = guard.Release();
  return true;
}

bool (*g_cleanup)() = nullptr;

// The null device that stands in for closed standard streams, once opened.
std::optional<FileIdentity> g_standIn;

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t InterruptSet() {
  sigset_t interrupts;
  sigemptyset(&interrupts);
  for (const int signal : kInterrupts) sigaddset(&interrupts, signal);
  return interrupts;
}

void CleanUpAndDie(int signal) {
  const int saved = errno;
  const bool end = g_cleanup == nullptr || g_cleanup();
  errno = saved;
  if (!end) return;
  // The shell sees the process end by the signal it was sent.
  ::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

// POSIX names files by the path's bytes as they are.
bool NativeFromPath(const std::string& path, NativeName* native, Failure*) {
  *native = path;
  return true;
}

// A read lock holds the file against writers; a folder fails with EISDIR.
// Without `waitForWriter` the open is O_NONBLOCK, so that a FIFO opens before
// it has a writer and can be looked at first; a regular file's reads ignore
// the flag.
bool OpenForReading(const NativeName& path, bool waitForWriter, Handle* file, FileFacts* facts,
                    Failure* failure) {
  const int flags = O_RDONLY | O_NOCTTY | O_CLOEXEC | (waitForWriter ? 0 : O_NONBLOCK);
  return OpenHeld(path, flags, std::nullopt, file, facts, failure);
}

// A write lock holds the file. O_NOCTTY: a terminal written in place never
// becomes the controlling one.
bool OpenForWriting(const NativeName& path, const std::optional<FileIdentity>& source,
                    Handle* file, Failure* failure) {
  FileFacts facts;
  return OpenHeld(path, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, source, file, &facts, failure);
}

// A copy of the descriptor, numbered above the standard three.
bool DuplicateStandard(Standard which, Handle* file, Failure* failure) {
  const int standard = which == Standard::kInput ? STDIN_FILENO : STDOUT_FILENO;
  *file = Calls().dupfd(standard, 3);  // -1 is kNoHandle
  return *file != kNoHandle || Fail(failure);
}

// The stand-in is the null device, opened on each standard descriptor that
// is closed.
bool OpenClosedStandardDescriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    FileFacts facts;
    Failure closed;
    if (LookUpHandle(fd, &facts, &closed) || closed.code != EBADF) continue;
    // Opened against its use, as careful tools do: a read of standard input
    // or a write to standard output or error that was closed still fails.
    const int mode = fd == STDIN_FILENO ? O_WRONLY : O_RDONLY;
    // The lowest free number, which is `fd`: the lower ones are open.
    const int opened = OpenAt(AT_FDCWD, "/dev/null", mode | O_NOCTTY, 0);
    if (opened != fd || !LookUpHandle(fd, &facts, &closed)) {
      const OwnedHandle closing(opened);
      return false;
    }
    g_standIn = facts.identity;
  }
  return true;
}

// The stand-in is refused as a closed descriptor (EBADF), by whatever name
// (/dev/stdin, /dev/fd/1) it is reached.
bool RefuseClosedStream(const FileFacts& facts, Failure* failure) {
  if (!g_standIn || facts.kind != FileKind::kOther || facts.identity != *g_standIn) return true;
  return FailWith(EBADF, failure);
}

// An offset beyond what the system takes fails with EINVAL.
bool ReadSome(Handle file, std::optional<std::uint64_t> offset, void* buffer, std::size_t size,
              std::size_t* got, Failure* failure) {
  *got = 0;
  if (offset && *offset > kMaxOffset) return FailWith(EINVAL, failure);
  const std::size_t chunk = std::min(size, kMaxTransfer);
  const int fd = static_cast<int>(file);
  const ssize_t count = RetryOnInterrupt([&] {
    return offset ? Calls().pread(fd, buffer, chunk, static_cast<off_t>(*offset))
                  : Calls().read(fd, buffer, chunk);
  });
  if (count < 0) return Fail(failure);
  *got = static_cast<std::size_t>(count);
  return true;
}

bool WriteAll(Handle file, std::optional<std::uint64_t> offset, const void* data,
              std::size_t size, Failure* failure) {
  const int fd = static_cast<int>(file);
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    if (offset && *offset > kMaxOffset) return FailWith(EINVAL, failure);
    const std::size_t chunk = std::min(size, kMaxTransfer);
    const ssize_t written = RetryOnInterrupt([&] {
      return offset ? Calls().pwrite(fd, bytes, chunk, static_cast<off_t>(*offset))
                    : Calls().write(fd, bytes, chunk);
    });
    if (written < 0) return Fail(failure);
    if (written == 0) return FailWith(ENOSPC, failure);
    bytes += written;
    size -= static_cast<std::size_t>(written);
    if (offset) *offset += static_cast<std::uint64_t>(written);
  }
  return true;
}

bool LookUpHandle(Handle file, FileFacts* facts, Failure* failure) {
  struct stat info {};
  if (RetryOnInterrupt([&] { return Calls().fstat(static_cast<int>(file), &info); }) != 0) {
    return Fail(failure);
  }
  *facts = FactsFrom(info);
  return true;
}

bool Close(Handle handle, Failure* failure) {
  return CloseRecorded(static_cast<int>(handle)) == 0 || Fail(failure);
}

// Symbolic links are followed one by one, each inside the folder it lies
// in: a dangling link names the file to create (the link stays a link), and
// more than kMaxLinkHops fail with ELOOP.
bool ResolvePlace(const NativeName& path, Place* place, Failure* failure) {
  *place = Place();
  if (path.empty()) return FailWith(ENOENT, failure);
  if (!OpenPlace(AT_FDCWD, path, place)) return Fail(failure);
  for (int hop = 0;; ++hop) {
    char target[PATH_MAX];
    const ssize_t length = RetryOnInterrupt([&] {
      return Calls().readlinkat(FolderOf(*place), place->name.c_str(), target, sizeof target);
    });
    if (length < 0) {
      // Not a link, or nothing there: this is the file.
      if (errno == EINVAL || errno == ENOENT) return true;
      return Fail(failure);
    }
    if (hop == kMaxLinkHops) return FailWith(ELOOP, failure);
    if (static_cast<std::size_t>(length) >= sizeof target) return FailWith(ENAMETOOLONG, failure);
    const std::string link(target, static_cast<std::size_t>(length));
    if (link.find('/') == std::string::npos) {
      place->name = link;  // in the same folder, which stays open
    } else if (!OpenPlace(FolderOf(*place), link, place)) {  // from the link's own folder
      return Fail(failure);
    }
  }
}

bool LookUpPlace(const Place& place, FileFacts* facts, Failure* failure) {
  return LookUpAt(FolderOf(place), place.name.c_str(), facts, failure);
}

bool LookUpPath(const NativeName& path, FileFacts* facts, Failure* failure) {
  return AtAnyLength(path, failure, [&](int folder, const char* name) {
    return LookUpAt(folder, name, facts, failure);
  });
}

bool LookUpStandardOutput(FileFacts* facts) {
  Failure ignored;
  return LookUpHandle(STDOUT_FILENO, facts, &ignored);
}

// The hold is a write lock on a descriptor kept open (kNoHandle on a file
// system without locks).
bool HoldForReplacing(const Place& place, OwnedHandle* hold, Failure* failure) {
  hold->Reset();
  // Opened for writing, not emptied: the user must be allowed to write the
  // file to replace it, and a write lock needs a descriptor open for writing.
  const int fd = OpenAt(FolderOf(place), place.name.c_str(),
                        O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return Fail(failure);
  OwnedHandle guard(fd);
  bool locked = false;
  if (!TakeHold(fd, F_WRLCK, &locked, failure)) return false;
  if (locked) *hold = std::move(guard);
  return true;
}

// O_TMPFILE, offered only where /proc is mounted: without it an ordinary
// user could not name the file at the end.
bool OpenUnnamed(const Place& place, Handle* file, bool* offered, Failure* failure) {
  *file = kNoHandle;
  *offered = false;
  if (Calls().access("/proc/self/fd", X_OK) != 0) return true;
  const int fd = OpenAt(FolderOf(place), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
  // The file systems that have no unnamed files say so in one of these ways;
  // the caller then uses a named file.
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT)) {
    return true;
  }
  *offered = true;
  *file = fd;  // -1 is kNoHandle
  return fd >= 0 || Fail(failure);
}

Naming CreateNamed(const Place& place, const NativeName& name, Handle* file, Failure* failure) {
  // O_EXCL: a file that already has the name is never opened, let alone
  // written and renamed over the destination. -1 is kNoHandle.
  *file = OpenAt(FolderOf(place), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                 kNewFileMode);
  if (*file != kNoHandle) return Naming::kDone;
  if (errno == EEXIST) return Naming::kTaken;
  Fail(failure);
  return Naming::kFailed;
}

Naming NameUnnamed(Handle file, const Place& place, const NativeName& name, Failure* failure) {
  const int fd = static_cast<int>(file);
  const int folder = FolderOf(place);
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  int result = RetryOnInterrupt([&] {
    return Calls().linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW);
  });
  if (result != 0 && errno == ENOENT) {
    // No /proc: the descriptor itself, where the system allows it.
    result = RetryOnInterrupt(
        [&] { return Calls().linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH); });
  }
  if (result == 0) return Naming::kDone;
  if (errno == EEXIST) return Naming::kTaken;
  Fail(failure);
  return Naming::kFailed;
}

bool MoveOver(const Place& place, const NativeName& from, Failure* failure) {
  const int folder = FolderOf(place);
  const auto rename = [&] {
    return Calls().renameat(folder, from.c_str(), folder, place.name.c_str(), 0);
  };
  return RetryOnInterrupt(rename) == 0 || Fail(failure);
}

Exchange ExchangeNames(const Place& place, const NativeName& other, FileFacts* displaced,
                       Failure* failure) {
  const int folder = FolderOf(place);
  const auto exchange = [&] {
    return Calls().renameat(folder, other.c_str(), folder, place.name.c_str(), RENAME_EXCHANGE);
  };
  if (RetryOnInterrupt(exchange) != 0) {
    if (errno == ENOENT) return Exchange::kNothingThere;
    // Kernels before 3.15 and file systems without the exchange.
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) return Exchange::kUnsupported;
    Fail(failure);
    return Exchange::kFailed;
  }
  if (LookUpAt(folder, other.c_str(), displaced, failure)) return Exchange::kDone;
  // What cannot be looked at goes back; should that fail too, it is taken
  // for what may not be replaced, which the caller swaps back again.
  if (RetryOnInterrupt(exchange) == 0) return Exchange::kFailed;
  displaced->kind = FileKind::kOther;
  return Exchange::kDone;
}

bool SyncFile(Handle file, Failure* failure) {
  const int fd = static_cast<int>(file);
  return RetryOnInterrupt([&] { return Calls().fsync(fd); }) == 0 || Fail(failure);
}

// A file system without sync_file_range is only slower.
void StartSync(Handle file) {
  Calls().sync_file_range(static_cast<int>(file), 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool SyncFolder(const Place& place, Handle published, Failure* failure) {
  const int folder = OpenAt(FolderOf(place), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  const OwnedHandle closing(folder);
  if (folder < 0) {
    // A folder the user may write but not list cannot be opened to sync it;
    // syncing the file system that holds it brings the new name to the disk
    // as well.
    const int fd = static_cast<int>(published);
    return RetryOnInterrupt([&] { return Calls().syncfs(fd); }) == 0 || Fail(failure);
  }
  // A file system that cannot sync folders reports EINVAL; the name stands
  // there as well as it can.
  return RetryOnInterrupt([&] { return Calls().fsync(folder); }) == 0 || errno == EINVAL ||
         Fail(failure);
}

bool CarryOver(Handle file, const FileFacts& old, Failure* failure) {
  const int fd = static_cast<int>(file);
  // Owner and group first: a change of owner clears the set-user-ID bits
  // that the mode then restores. The system lets an ordinary user give a
  // file away to nobody, and to a group only of their own: the save goes on
  // with what it could carry over.
  const auto giveTo = [&](uid_t owner) {
    return RetryOnInterrupt([&] { return Calls().fchown(fd, owner, old.group); }) == 0;
  };
  const bool given = giveTo(old.owner);
  if (!given && (errno != EPERM || (!giveTo(static_cast<uid_t>(-1)) && errno != EPERM))) {
    return Fail(failure);
  }
  return RetryOnInterrupt([&] { return Calls().fchmod(fd, old.permissions); }) == 0 ||
         Fail(failure);
}

void DiscardNew(Handle file, const Place& place, const NativeName& name) {
  const OwnedHandle closing(file);
  if (name.empty()) return;
  RetryOnInterrupt([&] { return Calls().unlinkat(FolderOf(place), name.c_str(), 0); });
}

// The single name, in the folder the place holds open.
NativeName CleanupTarget(const Place&, const NativeName& name) { return name; }

void RemoveInCleanup(Handle folder, const NativeChar* target) {
  unlinkat(static_cast<int>(folder), target, 0);  // async-signal-safe
}

// getrandom through the call table; where it fails, the clock and the
// process (ClockBits).
std::uint64_t RandomBits() {
  std::uint64_t bits = 0;
  if (Calls().getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) {
    return bits;
  }
  // No entropy yet, or no getrandom.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return ClockBits(static_cast<std::uint64_t>(now.tv_nsec) ^
                       (static_cast<std::uint64_t>(now.tv_sec) << 30),
                   static_cast<std::uint64_t>(getpid()));
}

// SIGINT, SIGTERM, SIGHUP and SIGQUIT, unless ignored when the process
// started, call `cleanup` in the signal handler, which then ends the process
// by the same signal. SIGPIPE and SIGXFSZ are ignored: a write to a closed
// pipe or beyond the file-size limit fails with an error.
void InstallInterruptHook(bool (*cleanup)()) {
  g_cleanup = cleanup;
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = CleanUpAndDie;
  action.sa_mask = InterruptSet();
  for (const int signal : kInterrupts) {
    // A signal the shell ignored (a background job's SIGINT) stays ignored.
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

// The four signals are blocked while deferred.
void DeferInterrupts(bool defer) {
  const sigset_t interrupts = InterruptSet();
  sigprocmask(defer ? SIG_BLOCK : SIG_UNBLOCK, &interrupts, nullptr);
}

std::string SystemWords(long code) { return std::strerror(static_cast<int>(code)); }

// Another process's lock shows as the refusal kInUse, never as a number.
FailureKind SystemKind(long code) {
  switch (code) {
    case ENOMEM: return FailureKind::kOutOfMemory;
    case EPIPE: return FailureKind::kClosedPipe;
    default: return FailureKind::kOther;
  }
}

}  // namespace trelmox::platform::os
