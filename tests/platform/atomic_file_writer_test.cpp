#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fault_injector.h"
#include "platform/codepage.h"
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
  AtomicFileWriter writer;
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

TEST(AtomicFileWriter, CommitReplacesOrCreates) {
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

TEST(AtomicFileWriter, AbandonedWriterLeavesTheOldBytes) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "old");
  {
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Begin(WidePath(path)));
    ASSERT_TRUE(writer.Write("new", 3));
    EXPECT_EQ(testing::Listing(dir.path()).size(), 2u);  // the temporary file beside it
  }
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(testing::Listing(dir.path()), std::vector<std::string>{"list.vorn"});
}

TEST(AtomicFileWriter, WriterIsSpentAfterCommitAndCanBeginAgain) {
  TempDir dir;
  const std::string path = dir.File("f");
  AtomicFileWriter writer;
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
  EXPECT_FALSE(AtomicFileWriter().Commit());  // never begun
}

TEST(AtomicFileWriter, DestinationsThatCannotBeReplaced) {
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

TEST(AtomicFileWriter, KeepsPermissionsAndFollowsLinks) {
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

TEST(AtomicFileWriter, ReadOnlyFileIsNotReplaced) {
  TempDir dir;
  const std::string path = dir.File("locked");
  WriteBytes(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  {
    // The system's answer for a user without write permission; root would
    // get write access from the real call.
    FaultInjector faults;
    faults.FailAlways(Call::kAccess, EACCES);
    EXPECT_FALSE(Replace(path, "new"));
  }
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(testing::Listing(dir.path()), std::vector<std::string>{"locked"});
  if (geteuid() != 0) {
    EXPECT_FALSE(Replace(path, "new"));
    EXPECT_EQ(ReadBytes(path), "old");
  }
}

TEST(AtomicFileWriter, NameThatIsNotUtf8) {
  TempDir dir;
  const std::string path = dir.File("\xff\xfe list.vorn");
  ASSERT_TRUE(Replace(path, "bytes"));
  EXPECT_EQ(ReadBytes(path), "bytes");
}

TEST(AtomicFileWriter, LongNameFallsBackToAShortTemporaryName) {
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
    counts.push_back(faults.count(static_cast<Call>(kind)));
  }
  return counts;
}

// Each system call of a replacement fails in turn: the destination holds the
// old or the new bytes, never anything else, the result says which, and no
// temporary file stays behind.
TEST(AtomicFileWriter, EveryFailingCallLeavesOldOrNewAndNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  const std::string old_bytes = "old bytes";
  const std::string new_bytes = "new bytes, written in pieces";
  WriteBytes(path, old_bytes);
  const std::vector<int> counts = CallsOfOneReplacement(path, new_bytes);
  ASSERT_GE(counts[static_cast<int>(Call::kWrite)], 5);
  ASSERT_EQ(counts[static_cast<int>(Call::kFsync)], 2);  // the file, then the folder

  int failures_tried = 0;
  for (int kind = 0; kind < static_cast<int>(Call::kCount); ++kind) {
    const Call call = static_cast<Call>(kind);
    // A failed removal would leave the temporary file: nothing can help that.
    if (call == Call::kUnlink) continue;
    for (int n = 1; n <= counts[static_cast<std::size_t>(kind)]; ++n) {
      SCOPED_TRACE(std::string(testing::CallName(call)) + " #" + std::to_string(n));
      WriteBytes(path, old_bytes);
      bool committed;
      {
        FaultInjector faults;
        faults.LimitWrites(3);
        faults.FailNth(call, n, call == Call::kWrite ? ENOSPC : EIO);
        committed = Replace(path, new_bytes);
      }
      ++failures_tried;
      const std::string now = ReadBytes(path);
      // Failures the replacement survives: the folder's descriptor closing,
      // and the looks at the destination that only guard against replacing
      // a folder or a read-only file (the rename would refuse the first).
      const bool harmless =
          (call == Call::kClose && n == 2) || call == Call::kStat || call == Call::kAccess;
      // The folder's sync fails after the rename: reported, new bytes in place.
      const bool after_rename = call == Call::kFsync && n == 2;
      if (harmless) {
        EXPECT_TRUE(committed);
      } else {
        EXPECT_FALSE(committed);
      }
      EXPECT_EQ(now, committed || after_rename ? new_bytes : old_bytes);
      EXPECT_EQ(testing::Listing(dir.path()), std::vector<std::string>{"list.vorn"});
    }
  }
  EXPECT_GT(failures_tried, 10);
}

TEST(AtomicFileWriter, InterruptedCallsAreRepeated) {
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

TEST(AtomicFileWriter, NameClashesArePassedOver) {
  TempDir dir;
  const std::string path = dir.File("f");
  FaultInjector faults;
  faults.FailNth(Call::kOpen, 1, EEXIST);  // as if another writer had the name
  ASSERT_TRUE(Replace(path, "new"));
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(faults.count(Call::kOpen), 3);  // two tries for the file, one for the folder
}

}  // namespace
}  // namespace trelmox::platform
