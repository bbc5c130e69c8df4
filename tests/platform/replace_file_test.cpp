#include "platform/replace_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/os_files.h"
#include "support/fault_injector.h"
#include "support/temp_dir.h"

namespace trelmox::platform {
namespace {

using testing::Call;
using testing::FaultInjector;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

WideString WidePath(const std::string& narrow) {
  WideString wide;
  EXPECT_TRUE(AnsiToWide(narrow, &wide));
  return wide;
}

bool Replace(const std::string& path, const std::string& content) {
  FileReplacement writer;
  if (!writer.Begin(WidePath(path))) return false;
  // Two writes, so that a failure of the second one is tried too.
  const std::size_t half = content.size() / 2;
  if (!writer.Write(content.data(), half)) return false;
  if (!writer.Write(content.data() + half, content.size() - half)) return false;
  return writer.Commit();
}

mode_t Permissions(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(FileReplacement, CommitReplacesOrCreates) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  ASSERT_TRUE(Replace(path, "first"));
  EXPECT_EQ(ReadBytes(path), "first");
  ASSERT_TRUE(Replace(path, "second, longer"));
  EXPECT_EQ(ReadBytes(path), "second, longer");
  ASSERT_TRUE(Replace(path, ""));
  EXPECT_EQ(ReadBytes(path), "");
  EXPECT_EQ(testing::Listing(dir.path()), std::vector<std::string>{"list.vorn"});
}

TEST(FileReplacement, AbandonedWriterLeavesTheOldBytes) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "old");
  {
    FileReplacement writer;
    ASSERT_TRUE(writer.Begin(WidePath(path)));
    ASSERT_TRUE(writer.Write("new", 3));
    // The new file has no name until it is put in place.
    EXPECT_EQ(testing::Listing(dir.path()), std::vector<std::string>{"list.vorn"});
  }
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(testing::Listing(dir.path()), std::vector<std::string>{"list.vorn"});
}

TEST(FileReplacement, WriterIsSpentAfterCommitAndCanBeginAgain) {
  TempDir dir;
  const std::string path = dir.File("f");
  FileReplacement writer;
  ASSERT_TRUE(writer.Begin(WidePath(path)));
  ASSERT_TRUE(writer.Write("one", 3));
  ASSERT_TRUE(writer.Commit());
  EXPECT_FALSE(writer.Write("x", 1));
  EXPECT_FALSE(writer.Commit());
  EXPECT_EQ(ReadBytes(path), "one");
  ASSERT_TRUE(writer.Begin(WidePath(path)));
  ASSERT_TRUE(writer.Write("two", 3));
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(ReadBytes(path), "two");
  EXPECT_FALSE(FileReplacement().Commit());  // never begun
}

TEST(FileReplacement, DestinationsThatCannotBeReplaced) {
  TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("folder")));
  WriteBytes(dir.File("folder/inside"), "x");
  EXPECT_FALSE(Replace(dir.File("folder"), "new"));
  EXPECT_EQ(ReadBytes(dir.File("folder/inside")), "x");
  EXPECT_FALSE(Replace(dir.File("missing/list.vorn"), "new"));
  EXPECT_FALSE(Replace("", "new"));
  EXPECT_EQ(testing::Listing(dir.path()), std::vector<std::string>{"folder"});
  EXPECT_EQ(testing::Listing(dir.File("folder")), std::vector<std::string>{"inside"});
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
    faults.FailNth(Call::kOpen, 2, EACCES);  // the folder, then the file
    FileReplacement writer;
    EXPECT_FALSE(writer.Begin(path));
    EXPECT_EQ(writer.Failure(), "Permission denied");
  }
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(testing::Listing(dir.path()), std::vector<std::string>{"locked"});
}

TEST(FileReplacement, OnlyRegularFilesAreReplaced) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("fifo", dir.File("to-fifo").c_str()), 0);
  for (const char* name : {"fifo", "to-fifo"}) {
    FileReplacement writer;
    EXPECT_FALSE(writer.Begin(dir.File(name)));
    EXPECT_EQ(writer.Failure(), "is not a regular file");
    EXPECT_EQ(LastReplaceFailure(), "is not a regular file");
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
  FileReplacement writer;
  EXPECT_FALSE(writer.Begin(dir.File("a")));
  EXPECT_EQ(writer.Failure(), "Too many levels of symbolic links");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("a")));
}

TEST(FileReplacement, AFileHeldByAnotherProcessIsNotReplaced) {
  TempDir dir;
  const std::string path = dir.File("list.csv");
  WriteBytes(path, "old");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    File held;
    const bool opened = File::OpenForReading(path, &held);
    const char answer = opened ? 'y' : 'n';
    if (write(ready[1], &answer, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'y');
  FileReplacement writer;
  EXPECT_FALSE(writer.Begin(path));
  EXPECT_EQ(writer.Failure(), "is in use by another program");
  kill(reader, SIGKILL);
  waitpid(reader, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(ReadBytes(path), "old");
  // Its hold ended with the process: the file is replaced now.
  EXPECT_TRUE(Replace(path, "new"));
}

// Two opens in one process never exclude each other (the holds belong to the
// process), and a hold ends when its file closes, not later.
TEST(FileReplacement, OneProcessNeverLocksItselfOut) {
  TempDir dir;
  const std::string path = dir.File("list.csv");
  WriteBytes(path, "old");
  File reading;
  ASSERT_TRUE(File::OpenForReading(path, &reading));
  File again;
  EXPECT_TRUE(File::OpenForReading(path, &again));
  for (int round = 0; round < 1000; ++round) {
    File written;
    ASSERT_TRUE(File::OpenForWriting(dir.File("round.csv"), &written));
    ASSERT_TRUE(written.Write("x", 1));
    ASSERT_TRUE(written.Close());
    File read;
    ASSERT_TRUE(File::OpenForReading(dir.File("round.csv"), &read)) << "round " << round;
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
  ASSERT_TRUE(Replace(path, "new"));
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(testing::Listing(dir.path()).size(), 1u);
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
      if (named) faults.FailAlways(Call::kOpenUnnamed, EOPNOTSUPP);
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
      if (call == Call::kUnlink || (named && call == Call::kOpenUnnamed)) continue;
      for (int n = 1; n <= counts[static_cast<std::size_t>(kind)]; ++n) {
        SCOPED_TRACE(std::string(testing::CallName(call)) + " #" + std::to_string(n));
        WriteBytes(path, old_bytes);
        bool committed;
        int renames;
        {
          FaultInjector faults;
          if (named) faults.FailAlways(Call::kOpenUnnamed, EOPNOTSUPP);
          faults.LimitWrites(3);
          faults.FailNth(call, n, call == Call::kWrite ? ENOSPC : EIO);
          committed = Replace(path, new_bytes);
          renames = faults.Count(Call::kRename);
        }
        const std::string now = ReadBytes(path);
        if (committed) {
          EXPECT_EQ(now, new_bytes);
        } else if (call == Call::kRename || renames == 0) {
          // Failed before the new file took the name: the old one stands.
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
    if (named) faults.FailAlways(Call::kOpenUnnamed, EOPNOTSUPP);
    os::InstallSignalHandling();
    FileReplacement writer;
    if (!writer.Begin(path) || !writer.Write("half", 4)) _exit(3);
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

TEST(FileReplacement, AFolderThatCannotBeListedIsSyncedAnotherWay) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "old");
  FaultInjector faults;
  faults.FailNth(Call::kOpen, 3, EACCES);  // the folder, the held file, the folder to sync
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

TEST(FileReplacement, NameClashesArePassedOverAndNeverReplaced) {
  TempDir dir;
  const std::string path = dir.File("f");
  FaultInjector faults;
  faults.FailAlways(Call::kOpenUnnamed, EOPNOTSUPP);
  faults.FailNth(Call::kOpen, 2, EEXIST);  // as if another writer had the name
  ASSERT_TRUE(Replace(path, "new"));
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(testing::Listing(dir.path()), std::vector<std::string>{"f"});
}

}  // namespace
}  // namespace trelmox::platform
