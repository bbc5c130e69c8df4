// Replacing a file on POSIX: permissions, owners and links, the unnamed new
// file, signals, and the faults of each system call. What every system
// shares is in replace_file_shared_test.cpp.

#include "platform/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/new_file.h"
#include "platform/os/posix_calls.h"
#include "support/fault_injector.h"
#include "support/file_shortcuts.h"
#include "support/temp_dir.h"

namespace trelmox::platform {
namespace {

using testing::Call;
using testing::CallMatch;
using testing::FaultInjector;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

bool Replace(const std::string& path, const std::string& content, Failure* failure) {
  FileReplacement writer;
  if (!writer.Begin(path, std::nullopt, failure)) return false;
  // Two writes, so that a failure of the second one is tried too.
  const std::size_t half = content.size() / 2;
  if (!writer.Write(content.data(), half, failure)) return false;
  if (!writer.Write(content.data() + half, content.size() - half, failure)) return false;
  return writer.Commit(failure);
}

bool Replace(const std::string& path, const std::string& content) {
  Failure failure;
  return Replace(path, content, &failure);
}

// Why replacing `path` cannot begin.
std::string WhyNotBegun(const std::string& path) {
  FileReplacement writer;
  Failure failure;
  if (writer.Begin(path, std::nullopt, &failure)) return "(begun)";
  return Describe(failure);
}

// Opens with O_TMPFILE: refused, the new file is a named one, as on a file
// system without unnamed files.
const CallMatch kUnnamedOpen(Call::kOpen, "", O_TMPFILE);

mode_t Permissions(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(FileReplacement, AnEmptyPathIsNoFile) {
  EXPECT_EQ(WhyNotBegun(""), "No such file or directory");
}

TEST(FileReplacement, KeepsPermissionsAndFollowsLinks) {
  TempDir dir;
  const std::string path = dir.File("private");
  WriteBytes(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(Replace(path, "new"));
  EXPECT_EQ(Permissions(path), 0600u);

  const mode_t old_mask = umask(022);
  const bool replaced = Replace(dir.File("fresh"), "new");
  umask(old_mask);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(Permissions(dir.File("fresh")), 0644u);

  ASSERT_EQ(symlink("private", dir.File("link").c_str()), 0);
  ASSERT_TRUE(Replace(dir.File("link"), "through the link"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link")));
  EXPECT_EQ(ReadBytes(path), "through the link");
}

TEST(FileReplacement, ReadOnlyFileIsNotReplaced) {
  TempDir dir;
  const std::string path = dir.File("locked");
  WriteBytes(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  {
    // The system's answer for a user without write permission; root would
    // be let in by the real call.
    FaultInjector faults;
    faults.FailAlways({Call::kOpen, "locked", O_WRONLY}, EACCES);
    EXPECT_EQ(WhyNotBegun(path), "Permission denied");
  }
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(testing::Listing(dir.path()), std::vector<std::string>{"locked"});
}

TEST(FileReplacement, OnlyRegularFilesAreReplaced) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("fifo", dir.File("to-fifo").c_str()), 0);
  for (const char* name : {"fifo", "to-fifo"}) {
    EXPECT_EQ(WhyNotBegun(dir.File(name)), "is not a regular file") << name;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir.File("fifo")));
  EXPECT_EQ(testing::Listing(dir.path()), (std::vector<std::string>{"fifo", "to-fifo"}));
}

TEST(FileReplacement, DanglingLinksNameTheFileToCreateAndLoopsFail) {
  TempDir dir;
  ASSERT_EQ(symlink("target.vorn", dir.File("link.vorn").c_str()), 0);
  ASSERT_TRUE(Replace(dir.File("link.vorn"), "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.vorn")));
  EXPECT_EQ(ReadBytes(dir.File("target.vorn")), "new");

  ASSERT_EQ(symlink("b", dir.File("a").c_str()), 0);
  ASSERT_EQ(symlink("a", dir.File("b").c_str()), 0);
  EXPECT_EQ(WhyNotBegun(dir.File("a")), "Too many levels of symbolic links");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("a")));
}

// A relative link leads on from the folder it lies in, not from the working
// folder, through every link on the way.
TEST(FileReplacement, LinksLeadOnFromTheirOwnFolder) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("a").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("b").c_str(), 0755), 0);
  ASSERT_EQ(symlink("../b/next", dir.File("a/link").c_str()), 0);
  ASSERT_EQ(symlink("final", dir.File("b/next").c_str()), 0);
  WriteBytes(dir.File("b/final"), "old");
  ASSERT_TRUE(Replace(dir.File("a/link"), "new"));
  EXPECT_EQ(ReadBytes(dir.File("b/final")), "new");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("a/link")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("b/next")));
}

// A path beyond the system's limit is opened in pieces: from the root when
// it is absolute, and on from the name after a cut between doubled slashes.
TEST(FileReplacement, PathsBeyondTheSystemLimitAreReachedInPieces) {
  TempDir dir;
  std::string deep = dir.path();
  int folder = open(deep.c_str(), O_PATH | O_DIRECTORY);
  // The first piece ends at the last slash within PATH_MAX - 1 bytes: the
  // folders are named so that this is the first of two.
  const std::size_t cut = PATH_MAX - 2;
  while (deep.size() <= 2 * PATH_MAX) {
    const std::size_t room = cut - std::min(cut, deep.size() + 2);
    const std::string name(room == 0 || room > 250 ? 200 : room, 'd');
    ASSERT_EQ(mkdirat(folder, name.c_str(), 0755), 0);
    const int next = openat(folder, name.c_str(), O_PATH | O_DIRECTORY);
    close(folder);
    folder = next;
    deep += "//" + name;
  }
  close(folder);
  ASSERT_EQ(deep.substr(cut, 2), "//");
  const std::string path = deep + "/list.vorn";
  ASSERT_TRUE(Replace(path, "replaced"));
  File file;
  ASSERT_TRUE(testing::OpenForReading(path, &file));
  EXPECT_EQ(testing::ReadAll(file), "replaced");
  ASSERT_TRUE(testing::Close(file));
  ASSERT_TRUE(testing::OpenForWriting(path, &file));
  ASSERT_TRUE(testing::Write(file, "in place"));
  ASSERT_TRUE(testing::Close(file));
  ASSERT_TRUE(testing::OpenForReading(path, &file));
  EXPECT_EQ(testing::ReadAll(file), "in place");
  EXPECT_EQ(WhyNotBegun(deep + "/missing/list.vorn"), "No such file or directory");
}

// Two opens in one process never exclude each other (the holds belong to the
// process), and a hold ends when its file closes, not later.
TEST(FileReplacement, OneProcessNeverLocksItselfOut) {
  TempDir dir;
  const std::string path = dir.File("list.csv");
  WriteBytes(path, "old");
  Failure failure;
  File reading;
  ASSERT_TRUE(File::OpenForReading(path, File::Accept::kAnyKind, &reading, &failure));
  File again;
  EXPECT_TRUE(File::OpenForReading(path, File::Accept::kAnyKind, &again, &failure));
  for (int round = 0; round < 1000; ++round) {
    File written;
    ASSERT_TRUE(File::OpenForWriting(dir.File("round.csv"), std::nullopt, &written, &failure));
    ASSERT_TRUE(written.Write("x", 1, &failure));
    ASSERT_TRUE(written.Close(&failure));
    File read;
    ASSERT_TRUE(File::OpenForReading(dir.File("round.csv"), File::Accept::kAnyKind, &read, &failure)) << "round " << round;
  }
}

// A file this process reads is never replaced, under any of its names, for
// as long as any of its opens lasts.
// The source, by the identity of the file in the caller's hand, under any
// of its names; a file read by nobody's conversion is replaced.
TEST(FileReplacement, TheSourceIsNeverReplacedByAnyName) {
  TempDir dir;
  const std::string path = dir.File("list.csv");
  WriteBytes(path, "old");
  WriteBytes(dir.File("other.csv"), "other");
  ASSERT_EQ(link(path.c_str(), dir.File("twin.csv").c_str()), 0);
  ASSERT_EQ(symlink("list.csv", dir.File("link.csv").c_str()), 0);
  Failure failure;
  File opened;
  ASSERT_TRUE(File::OpenForReading(dir.File("twin.csv"), File::Accept::kAnyKind, &opened, &failure));
  const File source = std::move(opened);
  ASSERT_TRUE(source.identity().has_value());
  for (const char* name : {"list.csv", "twin.csv", "link.csv"}) {
    FileReplacement writer;
    EXPECT_FALSE(writer.Begin(dir.File(name), source.identity(), &failure)) << name;
    EXPECT_EQ(Describe(failure), "is the same file as the source") << name;
  }
  FileReplacement writer;
  ASSERT_TRUE(writer.Begin(dir.File("other.csv"), source.identity(), &failure));
  ASSERT_TRUE(writer.Write("new", 3, &failure));
  ASSERT_TRUE(writer.Commit(&failure)) << Describe(failure);
  EXPECT_EQ(ReadBytes(dir.File("other.csv")), "new");
  EXPECT_EQ(ReadBytes(path), "old");
}

// What another program puts on the destination's name between the last
// look and the rename, run by the call table at the rename itself: the
// source or a folder is found in what the exchange displaced and gets its
// name back; a file nobody reads is replaced. Where the file system cannot
// exchange names, the replacement is a plain rename.
struct LastMoment {
  static inline std::string folder;
  static inline void (*action)() = nullptr;
  static inline bool exchangeUnsupported = false;

  static int Rename(int fromFolder, const char* from, int toFolder, const char* to,
                    unsigned flags) {
    if (action != nullptr) std::exchange(action, nullptr)();
    if (exchangeUnsupported && flags == RENAME_EXCHANGE) {
      errno = EINVAL;
      return -1;
    }
    return RealPosixCalls().renameat(fromFolder, from, toFolder, to, flags);
  }

  static int OpenWithoutUnnamedFiles(int folder, const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
      errno = EOPNOTSUPP;
      return -1;
    }
    return RealPosixCalls().openat(folder, path, flags, mode);
  }
};

TEST(FileReplacement, WhatTheExchangeDisplacesIsLookedAt) {
  const struct Case {
    const char* what;
    void (*action)();
    bool unsupported;
    const char* refusal;  // null: replaced
  } cases[] = {
      {"the source moved onto the name",
       [] { std::rename((LastMoment::folder + "/src").c_str(), (LastMoment::folder + "/dst").c_str()); },
       false, "is the same file as the source"},
      {"a folder put there",
       [] {
         std::remove((LastMoment::folder + "/dst").c_str());
         mkdir((LastMoment::folder + "/dst").c_str(), 0700);
       },
       false, "is a folder"},
      {"another file put there",
       [] { WriteBytes(LastMoment::folder + "/dst", "another"); }, false, nullptr},
      {"no exchange on this file system", [] {}, true, nullptr},
  };
  for (const bool named : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (named ? ", named new file" : ""));
      TempDir dir;
      LastMoment::folder = dir.path();
      WriteBytes(dir.File("src"), "source");
      WriteBytes(dir.File("dst"), "old");
      Failure failure;
      File source;
      ASSERT_TRUE(File::OpenForReading(dir.File("src"), File::Accept::kAnyKind, &source, &failure));
      FileReplacement writer;
      ASSERT_TRUE(writer.Begin(dir.File("dst"), source.identity(), &failure));
      ASSERT_TRUE(writer.Write("new", 3, &failure));
      PosixCalls calls = RealPosixCalls();
      calls.renameat = LastMoment::Rename;
      if (named) calls.openat = LastMoment::OpenWithoutUnnamedFiles;
      LastMoment::action = c.action;
      LastMoment::exchangeUnsupported = c.unsupported;
      bool committed = false;
      {
        const ScopedPosixCalls scope(calls);
        committed = writer.Commit(&failure);
      }
      EXPECT_EQ(LastMoment::action, nullptr) << "the rename never came";
      if (c.refusal != nullptr) {
        EXPECT_FALSE(committed);
        EXPECT_EQ(Describe(failure), c.refusal);
        if (std::string(c.refusal) == "is the same file as the source") {
          EXPECT_EQ(ReadBytes(dir.File("dst")), "source");
        }
      } else {
        EXPECT_TRUE(committed) << Describe(failure);
        EXPECT_EQ(ReadBytes(dir.File("dst")), "new");
      }
      // Nothing left by the way: the displaced file went, or took its name back.
      for (const std::string& name : testing::Listing(dir.path())) {
        EXPECT_TRUE(name == "src" || name == "dst") << name;
      }
    }
  }
}

TEST(FileReplacement, NameThatIsNotUtf8) {
  TempDir dir;
  const std::string path = dir.File("\xff\xfe list.vorn");
  ASSERT_TRUE(Replace(path, "bytes"));
  EXPECT_EQ(ReadBytes(path), "bytes");
}

TEST(FileReplacement, LongNameFallsBackToAShortTemporaryName) {
  TempDir dir;
  const std::string path = dir.File(std::string(250, 'n'));  // no room for a suffix
  WriteBytes(path, "old");
  FaultInjector faults;
  faults.FailAlways(kUnnamedOpen, EOPNOTSUPP);
  ASSERT_TRUE(Replace(path, "new"));
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(testing::Listing(dir.path()).size(), 1u);

  const std::string name = TemporaryNameFor("list.vorn");
  EXPECT_TRUE(name.starts_with("list.vorn.trelmox-tmp-")) << name;
  EXPECT_EQ(name.size(), std::string("list.vorn.trelmox-tmp-XXXXXX").size());
  const std::string shortName = TemporaryNameFor(std::string(250, 'n'));
  EXPECT_TRUE(shortName.starts_with(".trelmox-tmp-")) << shortName;
}

// Counts the calls one successful replacement makes.
std::vector<int> CallsOfOneReplacement(const std::string& path, const std::string& content) {
  FaultInjector faults;
  faults.LimitWrites(3);
  EXPECT_TRUE(Replace(path, content));
  std::vector<int> counts;
  for (int kind = 0; kind < static_cast<int>(Call::kCount); ++kind) {
    counts.push_back(faults.Count(static_cast<Call>(kind)));
  }
  return counts;
}

// Each system call of a replacement fails in turn: the destination holds the
// old or the new bytes, never anything else, the result says which, and no
// temporary file stays behind. Run once with the unnamed new file and once
// with a named one, as on a file system that has no unnamed files.
TEST(FileReplacement, EveryFailingCallLeavesOldOrNewAndNoTemporaryFile) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named new file" : "unnamed new file");
    TempDir dir;
    const std::string path = dir.File("list.vorn");
    const std::string old_bytes = "old bytes";
    const std::string new_bytes = "new bytes, written in pieces";
    WriteBytes(path, old_bytes);
    std::vector<int> counts;
    {
      FaultInjector faults;
      if (named) faults.FailAlways(kUnnamedOpen, EOPNOTSUPP);
      faults.LimitWrites(3);
      ASSERT_TRUE(Replace(path, new_bytes));
      for (int kind = 0; kind < static_cast<int>(Call::kCount); ++kind) {
        counts.push_back(faults.Count(static_cast<Call>(kind)));
      }
    }
    ASSERT_GE(counts[static_cast<int>(Call::kWrite)], 5);
    ASSERT_EQ(counts[static_cast<int>(Call::kFsync)], 2);  // the file, then the folder
    ASSERT_EQ(counts[static_cast<int>(Call::kRename)], 1);

    int refused = 0;
    for (int kind = 0; kind < static_cast<int>(Call::kCount); ++kind) {
      const Call call = static_cast<Call>(kind);
      // A failed removal would leave the temporary file: nothing can help that.
      if (call == Call::kUnlink) continue;
      for (int n = 1; n <= counts[static_cast<std::size_t>(kind)]; ++n) {
        SCOPED_TRACE(std::string(testing::CallName(call)) + " #" + std::to_string(n));
        WriteBytes(path, old_bytes);
        bool committed;
        int renames;
        const int error = call == Call::kWrite ? ENOSPC : EIO;
        Failure failure;
        {
          FaultInjector faults;
          if (named) faults.FailAlways(kUnnamedOpen, EOPNOTSUPP);
          faults.LimitWrites(3);
          faults.FailNth(call, n, error);
          committed = Replace(path, new_bytes, &failure);
          renames = faults.Count(Call::kRename);
        }
        // A failure is reported as the system gave it.
        if (!committed) {
          EXPECT_EQ(Describe(failure), std::strerror(error));
        }
        const std::string now = ReadBytes(path);
        if (committed) {
          EXPECT_EQ(now, new_bytes);
        } else if (call == Call::kRename || renames != 1) {
          // Failed before the new file took the name, or after the exchange
          // took it, when what it displaced could not be looked at and was
          // given its name back (a second rename): the old one stands.
          EXPECT_EQ(now, old_bytes);
          ++refused;
        } else {
          // Failed after (the folder's sync): reported, the new one stands.
          EXPECT_EQ(now, new_bytes);
        }
        EXPECT_EQ(testing::Listing(dir.path()), std::vector<std::string>{"list.vorn"});
      }
    }
    EXPECT_GT(refused, 10);
  }
}

// Ends a forked child by `signal` while it writes a replacement, and returns
// how the child ended.
int SignalDuringReplace(const std::string& path, int signal, bool named) {
  const pid_t child = fork();
  if (child == 0) {
    FaultInjector faults;
    if (named) faults.FailAlways(kUnnamedOpen, EOPNOTSUPP);
    RemoveNewFilesOnInterrupt();
    FileReplacement writer;
    Failure failure;
    if (!writer.Begin(path, std::nullopt, &failure) || !writer.Write("half", 4, &failure)) _exit(3);
    raise(signal);
    _exit(4);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST(FileReplacement, ASignalRemovesTheNewFileAndEndsTheProcessByThatSignal) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "old");
  for (const bool named : {true, false}) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL}) {
      SCOPED_TRACE(std::string(named ? "named, " : "unnamed, ") + strsignal(signal));
      // SIGKILL cannot be caught: only an unnamed new file leaves nothing.
      if (named && signal == SIGKILL) continue;
      const int status = SignalDuringReplace(path, signal, named);
      ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), signal);
      EXPECT_EQ(ReadBytes(path), "old");
      EXPECT_EQ(testing::Listing(dir.path()), std::vector<std::string>{"list.vorn"});
    }
  }
}

// The fsync of the folder, after the rename: the signal comes once the
// replacement is committed.
int SignallingFsync(int fd) {
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) raise(SIGTERM);
  return RealPosixCalls().fsync(fd);
}

// A signal that comes once the new file has its name no longer ends the
// process: it finishes, reports success, and the new content stands. One
// that comes before still ends it (above).
TEST(FileReplacement, ASignalAfterTheRenameLetsTheReplacementFinish) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "old");
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    const pid_t child = fork();
    if (child == 0) {
      FaultInjector faults;
      if (named) faults.FailAlways(kUnnamedOpen, EOPNOTSUPP);
      PosixCalls calls = CurrentPosixCalls();
      calls.fsync = SignallingFsync;
      const ScopedPosixCalls signalling(calls);
      RemoveNewFilesOnInterrupt();
      _exit(Replace(path, "new") ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(testing::Listing(dir.path()), std::vector<std::string>{"list.vorn"});
    WriteBytes(path, "old");
  }
}

TEST(FileReplacement, OwnerGroupAndModeAreCarriedOver) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  TempDir dir;
  const std::string path = dir.File("theirs.vorn");
  WriteBytes(path, "old");
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(Replace(path, "new"));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // Where the system refuses the owner (an ordinary user), the save goes on.
  FaultInjector faults;
  faults.FailAlways(Call::kFchown, EPERM);
  ASSERT_TRUE(Replace(path, "newer"));
  EXPECT_EQ(ReadBytes(path), "newer");
  EXPECT_EQ(Permissions(path), 0640u);
}

TEST(FileReplacement, ALargeNewFileStartsOnItsWayToTheDiskWhateverThatStartSays) {
  TempDir dir;
  const std::string path = dir.File("list.csv");
  std::string content(std::size_t{20} << 20, 'x');
  for (std::size_t i = 0; i < content.size(); i += 4099) {
    content[i] = static_cast<char>('a' + i % 26);
  }
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "the start fails" : "the start succeeds");
    WriteBytes(path, "old");
    bool committed = false;
    int starts = 0;
    {
      FaultInjector faults;
      if (failing) faults.FailAlways(Call::kStartSync, EIO);
      FileReplacement writer;
      Failure failure;
      ASSERT_TRUE(writer.Begin(path, std::nullopt, &failure));
      constexpr std::size_t kPiece = std::size_t{1} << 20;
      for (std::size_t at = 0; at < content.size(); at += kPiece) {
        ASSERT_TRUE(writer.Write(content.data() + at, kPiece, &failure));
      }
      committed = writer.Commit(&failure);
      starts = faults.Count(Call::kStartSync);
    }
    EXPECT_TRUE(committed);
    EXPECT_EQ(starts, 2);  // after 8 and 16 MiB
    EXPECT_EQ(ReadBytes(path), content);
  }
}

TEST(FileReplacement, AFolderThatCannotBeListedIsSyncedAnotherWay) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "old");
  FaultInjector faults;
  // Only the open that lists the folder, to sync it.
  faults.FailAlways({Call::kOpen, ".", O_DIRECTORY, O_PATH | O_WRONLY | O_RDWR}, EACCES);
  ASSERT_TRUE(Replace(path, "new"));
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(faults.Count(Call::kSyncfs), 1);
}

TEST(FileReplacement, InterruptedCallsAreRepeated) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "old");
  const std::vector<int> counts = CallsOfOneReplacement(path, "new bytes");
  for (int kind = 0; kind < static_cast<int>(Call::kCount); ++kind) {
    const Call call = static_cast<Call>(kind);
    if (call == Call::kClose) continue;  // close is never repeated
    for (int n = 1; n <= counts[static_cast<std::size_t>(kind)]; ++n) {
      SCOPED_TRACE(std::string(testing::CallName(call)) + " #" + std::to_string(n));
      WriteBytes(path, "old");
      FaultInjector faults;
      faults.FailNth(call, n, EINTR);
      EXPECT_TRUE(Replace(path, "new bytes"));
      EXPECT_EQ(ReadBytes(path), "new bytes");
    }
  }
  EXPECT_EQ(testing::Listing(dir.path()), std::vector<std::string>{"list.vorn"});
}

// The bits of temporary names repeat: the next `g_repeatedNames` names drawn
// are all the same.
int g_repeatedNames = 0;

ssize_t RepeatingRandom(void* buffer, std::size_t size, unsigned flags) {
  if (g_repeatedNames <= 0) return RealPosixCalls().getrandom(buffer, size, flags);
  --g_repeatedNames;
  std::memset(buffer, 0x5a, size);
  return static_cast<ssize_t>(size);
}

// Without /proc an unnamed file could not be named: a named one is used.
int NoProc(const char*, int) {
  errno = ENOENT;
  return -1;
}

// A file that already has the temporary name drawn is someone else's: it
// is passed over, never opened, written or renamed over the destination.
TEST(FileReplacement, AnExistingFileOfTheTemporaryNameSurvives) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "old");
  PosixCalls calls = RealPosixCalls();
  calls.access = NoProc;
  calls.getrandom = RepeatingRandom;
  ScopedPosixCalls scope(calls);

  // The name the repeated bits make, as a replacement takes it.
  std::string taken;
  {
    g_repeatedNames = 1;
    FileReplacement first;
    Failure failure;
    ASSERT_TRUE(first.Begin(path, std::nullopt, &failure)) << Describe(failure);
    for (const std::string& name : testing::Listing(dir.path())) {
      if (name != "list.vorn") taken = name;
    }
  }
  ASSERT_TRUE(taken.starts_with("list.vorn.trelmox-tmp-")) << taken;
  EXPECT_EQ(testing::Listing(dir.path()), std::vector<std::string>{"list.vorn"});

  WriteBytes(dir.File(taken), "someone else's");
  g_repeatedNames = 3;  // the first three names drawn clash with it
  Failure failure;
  ASSERT_TRUE(Replace(path, "new", &failure)) << Describe(failure);
  EXPECT_EQ(g_repeatedNames, 0);
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(ReadBytes(dir.File(taken)), "someone else's");
  EXPECT_EQ(testing::Listing(dir.path()), (std::vector<std::string>{"list.vorn", taken}));

  // Names that never stop clashing: the replacement gives up and says so,
  // and still touches nothing.
  g_repeatedNames = 1000;
  EXPECT_FALSE(Replace(path, "newer", &failure));
  g_repeatedNames = 0;
  EXPECT_EQ(Describe(failure), "has no free temporary name beside it");
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(ReadBytes(dir.File(taken)), "someone else's");
}

// The same when the destination's own name was taken after the unnamed file
// was made (the destination exists): the file is named first, and that name
// too is only ever a free one.
TEST(FileReplacement, NameClashesOfTheUnnamedFileArePassedOver) {
  TempDir dir;
  const std::string path = dir.File("f");
  WriteBytes(path, "old");
  FaultInjector faults;
  faults.FailNth(Call::kLink, 2, EEXIST);  // the first temporary name is taken
  ASSERT_TRUE(Replace(path, "new"));
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(faults.Count(Call::kLink), 3);  // the name, a taken one, a free one
  EXPECT_EQ(testing::Listing(dir.path()), std::vector<std::string>{"f"});
}

}  // namespace
}  // namespace trelmox::platform
