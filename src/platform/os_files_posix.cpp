// The replace primitives on POSIX. Every system call goes through the table of
// posix_calls.h, so that tests can make any one of them fail.
//
// Holds are fcntl record locks. They belong to the process, not to an open
// file description: a hold ends exactly when the process closes the file
// (never later because a forked child or a reader of /proc still has the
// description), and two opens of one file in the same process never lock
// each other out.

#include "platform/os_files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/codepage.h"
#include "platform/posix_calls.h"
#include "platform/posix_paths.h"

namespace trelmox::platform {

void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  const std::size_t slash = path.rfind('/');
  // Single characters go in with assign(count, char): GCC 12 at -O3 warns
  // falsely of overlapping copies when a literal is assigned here.
  if (slash == std::string::npos) {
    folder->assign(1, '.');
    *name = path;
    return;
  }
  if (slash == 0) {
    folder->assign(1, '/');
  } else {
    *folder = path.substr(0, slash);
  }
  if (slash + 1 == path.size()) {
    name->assign(1, '.');
  } else {
    *name = path.substr(slash + 1);
  }
}

int OpenFolderAnyLength(const std::string& path) {
  constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  const PosixCalls& calls = CurrentPosixCalls();
  if (path.size() < PATH_MAX) {
    return RetryOnInterrupt([&] { return calls.openat(AT_FDCWD, path.c_str(), kFlags, 0); });
  }
  // Pieces that each fit the limit, cut at slashes.
  std::size_t start = 0;
  int folder = AT_FDCWD;
  if (path[0] == '/') {
    folder = RetryOnInterrupt([&] { return calls.openat(AT_FDCWD, "/", kFlags, 0); });
    if (folder < 0) return -1;
    start = 1;
  }
  while (start < path.size()) {
    std::size_t end = path.size();
    if (end - start >= PATH_MAX) {
      end = path.rfind('/', start + PATH_MAX - 1);
      if (end == std::string::npos || end <= start) {
        if (folder != AT_FDCWD) calls.close(folder);
        errno = ENAMETOOLONG;  // one name longer than the limit
        return -1;
      }
    }
    const std::string piece = path.substr(start, end - start);
    const int next =
        RetryOnInterrupt([&] { return calls.openat(folder, piece.c_str(), kFlags, 0); });
    const int saved = errno;
    if (folder != AT_FDCWD) calls.close(folder);
    if (next < 0) {
      errno = saved;
      return -1;
    }
    folder = next;
    start = end + 1;
  }
  if (folder == AT_FDCWD) return RetryOnInterrupt([&] { return calls.openat(AT_FDCWD, ".", kFlags, 0); });
  return folder;
}

int OpenAnyLength(const std::string& path, int flags, int mode) {
  const PosixCalls& calls = CurrentPosixCalls();
  const auto openAt = [&](int folder, const char* name) {
    return RetryOnInterrupt(
        [&] { return calls.openat(folder, name, flags, static_cast<mode_t>(mode)); });
  };
  if (path.size() < PATH_MAX) return openAt(AT_FDCWD, path.c_str());
  std::string folderPath;
  std::string name;
  SplitPath(path, &folderPath, &name);
  const int folder = OpenFolderAnyLength(folderPath);
  if (folder < 0) return -1;
  const int fd = openAt(folder, name.c_str());
  const int saved = errno;
  calls.close(folder);
  errno = saved;
  return fd;
}

namespace os {
namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask

// Larger transfers go in pieces; a single write never asks for more than the
// system promises to handle.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

// A symbolic link followed more often than this is taken for a loop, as the
// system itself does.
constexpr int kMaxLinkHops = 40;

bool Fail(Failure* failure) {
  failure->code = errno;
  failure->words = nullptr;
  return false;
}

FileFacts FactsFrom(const struct stat& info) {
  FileFacts facts;
  if (S_ISREG(info.st_mode)) {
    facts.kind = FileKind::kRegular;
  } else if (S_ISDIR(info.st_mode)) {
    facts.kind = FileKind::kFolder;
  } else {
    facts.kind = FileKind::kOther;
  }
  facts.identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  facts.permissions = info.st_mode & 07777;
  facts.owner = info.st_uid;
  facts.group = info.st_gid;
  return facts;
}

// Facts of `name` in `folder`, links followed; kMissing when absent.
bool LookUpAt(int folder, const char* name, FileFacts* facts, Failure* failure) {
  struct stat info {};
  const auto look = [&] { return CurrentPosixCalls().fstatat(folder, name, &info, 0); };
  if (RetryOnInterrupt(look) != 0) {
    if (errno != ENOENT) return Fail(failure);
    *facts = FileFacts();
    return true;
  }
  *facts = FactsFrom(info);
  return true;
}

// Six characters of a name no other writer is likely to pick; a clash is
// noticed by the system and another name tried.
std::string RandomSuffix() {
  static std::atomic<std::uint64_t> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t mix = static_cast<std::uint64_t>(now.tv_nsec) ^
                      (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                      (static_cast<std::uint64_t>(getpid()) << 40) ^
                      (counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15u);
  // splitmix64's finaliser spreads the few changing bits over the whole word.
  mix = (mix ^ (mix >> 30)) * 0xBF58476D1CE4E5B9u;
  mix = (mix ^ (mix >> 27)) * 0x94D049BB133111EBu;
  mix ^= mix >> 31;
  static constexpr char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr std::uint64_t kAlphabetSize = sizeof(kAlphabet) - 1;
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    suffix.push_back(kAlphabet[mix % kAlphabetSize]);
    mix /= kAlphabetSize;
  }
  return suffix;
}

// A temporary name beside `name` that says what it is:
// "<name>.trelmox-tmp-XXXXXX", or ".trelmox-tmp-XXXXXX" when the long form
// would not fit the system's limit for one name.
std::string TemporaryNameFor(const std::string& name) {
  constexpr std::size_t kMaxName = 255;
  const std::string tail = ".trelmox-tmp-" + RandomSuffix();
  return name.size() + tail.size() <= kMaxName ? name + tail : tail;
}

constexpr int kAttempts = 100;

// Where the system offers it: opens an unnamed file in the folder.
int OpenUnnamed(int folder) {
#ifdef O_TMPFILE
  return RetryOnInterrupt([&] {
    return CurrentPosixCalls().openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
  });
#else
  (void)folder;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// The file systems that have no unnamed files say so in one of these ways.
bool UnnamedUnsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

// Gives the unnamed file `fd` the name `name` in `folder`; fails with EEXIST
// when that name is taken.
int LinkUnnamed(int fd, int folder, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const PosixCalls& calls = CurrentPosixCalls();
  int result = RetryOnInterrupt([&] {
    return calls.linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW);
  });
  if (result != 0 && errno == ENOENT) {
    // No /proc: the descriptor itself, where the system allows it.
    result = RetryOnInterrupt(
        [&] { return calls.linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH); });
  }
  return result;
}

// The signal handler's view of the temporary files: fixed slots, filled
// before the file exists and emptied after it is gone or renamed.
constexpr int kCleanupSlots = 8;
struct CleanupSlot {
  std::atomic<int> folder{-1};
  char name[256] = {};
};
CleanupSlot g_cleanup[kCleanupSlots];

void RemoveTemporaryFilesAndDie(int signal) {
  const int saved = errno;
  for (CleanupSlot& slot : g_cleanup) {
    const int folder = slot.folder.load(std::memory_order_acquire);
    if (folder >= 0) unlinkat(folder, slot.name, 0);  // async-signal-safe
  }
  errno = saved;
  // The shell sees the process end by the signal it was sent.
  ::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

bool NativeFromAnsi(const std::string& path, NativeName* native) {
  *native = path;
  return true;
}

bool NativeFromWide(const WideString& path, NativeName* native) {
  return WideToAnsi(path, native);
}

bool ResolvePlace(const NativeName& path, Place* place, Failure* failure) {
  *place = Place();
  if (path.empty()) {
    errno = ENOENT;
    return Fail(failure);
  }
  std::string folderPath;
  std::string name;
  SplitPath(path, &folderPath, &name);
  int folder = OpenFolderAnyLength(folderPath);
  if (folder < 0) return Fail(failure);
  place->folder = folder;
  place->folderPath = folderPath;
  place->name = name;
  const PosixCalls& calls = CurrentPosixCalls();
  for (int hop = 0;; ++hop) {
    char target[PATH_MAX];
    const ssize_t length = RetryOnInterrupt(
        [&] { return calls.readlinkat(folder, place->name.c_str(), target, sizeof target); });
    if (length < 0) {
      // Not a link, or nothing there: this is the file.
      if (errno == EINVAL || errno == ENOENT) return true;
      return Fail(failure);
    }
    if (hop == kMaxLinkHops) {
      errno = ELOOP;
      return Fail(failure);
    }
    if (static_cast<std::size_t>(length) >= sizeof target) {
      errno = ENAMETOOLONG;
      return Fail(failure);
    }
    const std::string link(target, static_cast<std::size_t>(length));
    if (link.find('/') == std::string::npos) {
      place->name = link;
      continue;
    }
    // The link leads into another folder, relative to the link's own.
    std::string linkFolder;
    SplitPath(link, &linkFolder, &name);
    const int next = RetryOnInterrupt([&] {
      return calls.openat(folder, linkFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    });
    if (next < 0) return Fail(failure);
    calls.close(folder);
    folder = next;
    place->folder = folder;
    place->folderPath = linkFolder[0] == '/' ? linkFolder : place->folderPath + "/" + linkFolder;
    place->name = name;
  }
}

bool LookUpPlace(const Place& place, FileFacts* facts, Failure* failure) {
  return LookUpAt(static_cast<int>(place.folder), place.name.c_str(), facts, failure);
}

bool LookUpPath(const NativeName& path, FileFacts* facts, Failure* failure) {
  if (path.size() < PATH_MAX) return LookUpAt(AT_FDCWD, path.c_str(), facts, failure);
  std::string folderPath;
  std::string name;
  SplitPath(path, &folderPath, &name);
  const int folder = OpenFolderAnyLength(folderPath);
  if (folder < 0) {
    if (errno != ENOENT) return Fail(failure);
    *facts = FileFacts();
    return true;
  }
  const bool looked = LookUpAt(folder, name.c_str(), facts, failure);
  CurrentPosixCalls().close(folder);
  return looked;
}

bool LookUpStandardOutput(FileFacts* facts) {
  struct stat info {};
  if (RetryOnInterrupt([&] { return CurrentPosixCalls().fstat(STDOUT_FILENO, &info); }) != 0) {
    return false;
  }
  *facts = FactsFrom(info);
  return true;
}

bool HoldForReplacing(const Place& place, Handle* hold, Failure* failure) {
  *hold = kNoHandle;
  const PosixCalls& calls = CurrentPosixCalls();
  // Opened for writing, not emptied: the user must be allowed to write the
  // file to replace it, and a write lock needs a descriptor open for writing.
  const int fd = RetryOnInterrupt([&] {
    return calls.openat(static_cast<int>(place.folder), place.name.c_str(),
                        O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  });
  if (fd < 0) return Fail(failure);
  if (RetryOnInterrupt([&] { return calls.lock(fd, F_WRLCK); }) != 0) {
    const int error = errno;
    calls.close(fd);
    if (error == EAGAIN || error == EACCES) {
      failure->code = error;
      failure->words = "is in use by another program";
      return false;
    }
    // A file system without locks: the file is replaced without a hold.
    if (error != ENOLCK && error != EOPNOTSUPP && error != EINVAL) {
      errno = error;
      return Fail(failure);
    }
    return true;
  }
  *hold = fd;
  return true;
}

bool CreateNewBeside(const Place& place, NewFile* file, Failure* failure) {
  *file = NewFile();
  const int folder = static_cast<int>(place.folder);
  // An unnamed file is named at the end through /proc; without /proc an
  // ordinary user could not name it at all, so a named one is used.
  static const bool canNameUnnamed = access("/proc/self/fd", X_OK) == 0;
  const int unnamed = canNameUnnamed ? OpenUnnamed(folder) : -1;
  if (unnamed >= 0) {
    file->handle = unnamed;
    return true;
  }
  if (canNameUnnamed && !UnnamedUnsupported(errno)) return Fail(failure);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string name = TemporaryNameFor(place.name);
    const int slot = RegisterForCleanup(place, name);
    if (slot < 0) {
      errno = EMFILE;
      return Fail(failure);
    }
    const int fd = RetryOnInterrupt([&] {
      return CurrentPosixCalls().openat(folder, name.c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    });
    if (fd >= 0) {
      file->handle = fd;
      file->temporaryName = name;
      file->cleanupSlot = slot;
      return true;
    }
    const int error = errno;
    UnregisterCleanup(slot);
    if (error != EEXIST) {
      errno = error;
      return Fail(failure);
    }
  }
  errno = EEXIST;
  return Fail(failure);
}

bool WriteAll(Handle handle, const void* data, std::size_t size, Failure* failure) {
  const int fd = static_cast<int>(handle);
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const std::size_t chunk = size < kMaxTransfer ? size : kMaxTransfer;
    const ssize_t written = CurrentPosixCalls().write(fd, bytes, chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      return Fail(failure);
    }
    // A write that takes nothing would loop for ever; the device is full.
    if (written == 0) {
      errno = ENOSPC;
      return Fail(failure);
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool SyncFile(Handle handle, Failure* failure) {
  const int fd = static_cast<int>(handle);
  if (RetryOnInterrupt([&] { return CurrentPosixCalls().fsync(fd); }) != 0) return Fail(failure);
  return true;
}

bool CarryOver(Handle handle, const FileFacts& old, Failure* failure) {
  const int fd = static_cast<int>(handle);
  const PosixCalls& calls = CurrentPosixCalls();
  // Owner and group first: a change of owner clears the set-user-ID bits
  // that the mode then restores. The system lets an ordinary user give a
  // file away to nobody, and to a group only of their own: the save goes on
  // with what it could carry over.
  if (RetryOnInterrupt([&] { return calls.fchown(fd, old.owner, old.group); }) != 0) {
    if (errno != EPERM) return Fail(failure);
    if (RetryOnInterrupt([&] { return calls.fchown(fd, static_cast<uid_t>(-1), old.group); }) != 0 &&
        errno != EPERM) {
      return Fail(failure);
    }
  }
  if (RetryOnInterrupt([&] { return calls.fchmod(fd, old.permissions); }) != 0) return Fail(failure);
  return true;
}

bool Publish(NewFile* file, const Place& place, Handle* /*hold*/, Failure* failure) {
  const PosixCalls& calls = CurrentPosixCalls();
  const int folder = static_cast<int>(place.folder);
  const int fd = static_cast<int>(file->handle);
  if (file->temporaryName.empty()) {
    // The unnamed file: straight to the destination's name when it is free.
    if (LinkUnnamed(fd, folder, place.name) == 0) return true;
    if (errno != EEXIST) return Fail(failure);
    // Taken: the file gets a temporary name first, to be renamed over it.
    for (int attempt = 0;; ++attempt) {
      const std::string name = TemporaryNameFor(place.name);
      const int slot = RegisterForCleanup(place, name);
      if (slot < 0) {
        errno = EMFILE;
        return Fail(failure);
      }
      if (LinkUnnamed(fd, folder, name) == 0) {
        file->temporaryName = name;
        file->cleanupSlot = slot;
        break;
      }
      const int error = errno;
      UnregisterCleanup(slot);
      if (error != EEXIST || attempt + 1 == kAttempts) {
        errno = error;
        return Fail(failure);
      }
    }
  }
  const auto rename = [&] {
    return calls.renameat(folder, file->temporaryName.c_str(), folder, place.name.c_str());
  };
  if (RetryOnInterrupt(rename) != 0) return Fail(failure);
  UnregisterCleanup(file->cleanupSlot);
  file->cleanupSlot = -1;
  file->temporaryName.clear();
  return true;
}

bool SyncFolder(const Place& place, Handle published, Failure* failure) {
  const PosixCalls& calls = CurrentPosixCalls();
  const int folder = RetryOnInterrupt([&] {
    return calls.openat(static_cast<int>(place.folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  });
  if (folder < 0) {
    // A folder the user may write but not list cannot be opened to sync it;
    // syncing the file system that holds it brings the new name to the disk
    // as well.
    const int fd = static_cast<int>(published);
    if (RetryOnInterrupt([&] { return calls.syncfs(fd); }) != 0) return Fail(failure);
    return true;
  }
  const int synced = RetryOnInterrupt([&] { return calls.fsync(folder); });
  const int error = errno;
  calls.close(folder);
  // A file system that cannot sync folders reports EINVAL; the name stands
  // there as well as it can.
  if (synced != 0 && error != EINVAL) {
    errno = error;
    return Fail(failure);
  }
  return true;
}

void DiscardNew(NewFile* file, const Place& place) {
  if (file->handle != kNoHandle) CurrentPosixCalls().close(static_cast<int>(file->handle));
  if (!file->temporaryName.empty()) {
    RetryOnInterrupt([&] {
      return CurrentPosixCalls().unlinkat(static_cast<int>(place.folder),
                                          file->temporaryName.c_str(), 0);
    });
  }
  UnregisterCleanup(file->cleanupSlot);
  *file = NewFile();
}

bool CloseHandle(Handle handle, Failure* failure) {
  // close(2) is not retried: on Linux the descriptor is gone even when it
  // reports EINTR, and a retry could close someone else's.
  if (CurrentPosixCalls().close(static_cast<int>(handle)) != 0) return Fail(failure);
  return true;
}

int RegisterForCleanup(const Place& place, const NativeName& name) {
  if (name.size() >= sizeof(CleanupSlot::name)) return -1;
  for (int i = 0; i < kCleanupSlots; ++i) {
    CleanupSlot& slot = g_cleanup[i];
    int expected = -1;
    // Claimed with an impossible folder first, so that the handler never
    // sees a half-written name.
    if (!slot.folder.compare_exchange_strong(expected, -2, std::memory_order_acq_rel)) continue;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.folder.store(static_cast<int>(place.folder), std::memory_order_release);
    return i;
  }
  return -1;
}

void UnregisterCleanup(int slot) {
  if (slot < 0 || slot >= kCleanupSlots) return;
  g_cleanup[slot].folder.store(-1, std::memory_order_release);
}

void InstallSignalHandling() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryFilesAndDie;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&action.sa_mask, signal);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    // A signal the shell ignored (a background job's SIGINT) stays ignored.
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace os
}  // namespace trelmox::platform

namespace trelmox::platform {

std::string Describe(const Failure& failure) {
  if (failure.words != nullptr) return failure.words;
  return std::strerror(static_cast<int>(failure.code));
}

}  // namespace trelmox::platform
