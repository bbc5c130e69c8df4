// Save and Load when the system fails under them: a failed save leaves the
// destination and the folder as they were, a failed load leaves the store.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/posix_calls.h"
#include "playlist/store_results.h"
#include "playlist/vorn_reader.h"
#include "playlist/vorn_store.h"
#include "store_ptr.h"
#include "support/temp_dir.h"
#include "support/wide_path.h"
#include "test_entries.h"

namespace trelmox {
namespace {

using platform::PosixCalls;
using platform::RealPosixCalls;
using platform::ScopedPosixCalls;
using testing::CountOf;
using testing::GetCurrent;
using testing::Listing;
using testing::NewStore;
using testing::PatternItem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WalkOf;
using testing::WalkPtr;
using testing::Wide;
using testing::WriteBytes;

// Calls of the faulty kind still allowed to succeed.
int g_callsBeforeFault = 0;

bool FaultNow(int error) {
  if (g_callsBeforeFault-- > 0) return false;
  errno = error;
  return true;
}

ssize_t FailingWrite(int fd, const void* data, std::size_t size) {
  return FaultNow(ENOSPC) ? -1 : RealPosixCalls().write(fd, data, size);
}
ssize_t FailingPread(int fd, void* buffer, std::size_t size, off_t offset) {
  return FaultNow(EIO) ? -1 : RealPosixCalls().pread(fd, buffer, size, offset);
}
int FailingFsync(int fd) { return FaultNow(EIO) ? -1 : RealPosixCalls().fsync(fd); }
int FailingRename(int fromFolder, const char* from, int toFolder, const char* to,
                  unsigned flags) {
  return FaultNow(EXDEV) ? -1 : RealPosixCalls().renameat(fromFolder, from, toFolder, to, flags);
}

// A playlist of some 2.5 MB, so that saving takes several writes.
void AddManyEntries(IPlaylistStore& store) {
  PlaylistItem item = PatternItem(5);
  WideString name(60, WIDE('n'));
  item.fileName = name.data();
  for (int i = 0; i < 12000; ++i) ASSERT_EQ(store.AddItem(&item, -1), S_OK);
}

TEST(VornFileFaultTest, FailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  struct Case {
    const char* what;
    PosixCalls calls;
    int callsBeforeFault;
    int error;  // what the failing call reports
  };
  auto with = [](auto edit) {
    PosixCalls calls = RealPosixCalls();
    edit(calls);
    return calls;
  };
  const Case cases[] = {
      {"first write", with([](PosixCalls& c) { c.write = FailingWrite; }), 0, ENOSPC},
      {"disk full mid-file", with([](PosixCalls& c) { c.write = FailingWrite; }), 1, ENOSPC},
      {"sync", with([](PosixCalls& c) { c.fsync = FailingFsync; }), 0, EIO},
      {"rename", with([](PosixCalls& c) { c.renameat = FailingRename; }), 0, EXDEV},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.File("list.vorn");
    WriteBytes(path, "old playlist");
    StorePtr store = NewStore();
    AddManyEntries(*store);
    {
      g_callsBeforeFault = c.callsBeforeFault;
      ScopedPosixCalls faults(c.calls);
      // The system's reason comes back with the result.
      long code = 0;
      EXPECT_TRUE(store_result::SystemCode(store->Save(Wide(path).c_str(), 0), &code)) << c.what;
      EXPECT_EQ(code, c.error) << c.what;
    }
    EXPECT_EQ(ReadBytes(path), "old playlist") << c.what;
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"list.vorn"}) << c.what;
    // Nothing in the store was spent: the next save succeeds.
    EXPECT_EQ(store->Save(Wide(path).c_str(), 0), S_OK) << c.what;
  }
  EXPECT_EQ(VornStoreObjectCount(), 0);
}

TEST(VornFileFaultTest, ReadErrorKeepsThePlaylist) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  {
    StorePtr writer = NewStore();
    AddManyEntries(*writer);
    ASSERT_EQ(writer->Save(Wide(path).c_str(), 0), S_OK);
  }
  PosixCalls calls = RealPosixCalls();
  calls.pread = FailingPread;
  for (const int readsBeforeFault : {0, 1}) {  // in the header, in the body
    StorePtr store = NewStore();
    PlaylistItem item = PatternItem(1);
    WideString name = WIDE("kept");
    item.fileName = name.data();
    ASSERT_EQ(store->AddItem(&item, -1), S_OK);
    {
      g_callsBeforeFault = readsBeforeFault;
      ScopedPosixCalls faults(calls);
      long code = 0;
      EXPECT_TRUE(store_result::SystemCode(store->Load(Wide(path).c_str()), &code));
      EXPECT_EQ(code, EIO) << readsBeforeFault;
    }
    EXPECT_EQ(CountOf(*store), 1u);
    EXPECT_TRUE(GetCurrent(*store).name == WIDE("kept"));
  }
}

// The file a load reads, and what the reads found of its hold.
const char* g_heldPath = nullptr;
int g_readsSeen = 0;
int g_readsUnheld = 0;

// True when another process cannot take the writer's lock on g_heldPath: a
// child tries, as a writer of another conversion would.
bool AnotherProcessIsKeptOut() {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(g_heldPath, O_RDWR | O_CLOEXEC);
    struct flock region {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    const bool refused = fd >= 0 && fcntl(fd, F_SETLK, &region) != 0 &&
                         (errno == EAGAIN || errno == EACCES);
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

void NoteHold() {
  ++g_readsSeen;
  if (!AnotherProcessIsKeptOut()) ++g_readsUnheld;
}

ssize_t CheckedRead(int fd, void* buffer, std::size_t size) {
  NoteHold();
  return RealPosixCalls().read(fd, buffer, size);
}
ssize_t CheckedPread(int fd, void* buffer, std::size_t size, off_t offset) {
  NoteHold();
  return RealPosixCalls().pread(fd, buffer, size, offset);
}
int g_opens = 0;
int CountedOpen(int folder, const char* path, int flags, mode_t mode) {
  ++g_opens;
  return RealPosixCalls().openat(folder, path, flags, mode);
}

// Every read of a load, and of the walk through the entries after it, is
// made while the file is held against writers: the content is read through
// the descriptor that holds the lock, never a second one whose closing would
// drop it. Files on both sides of the reading window.
TEST(VornFileFaultTest, EveryReadOfALoadIsMadeUnderTheReadersHold) {
  for (const int entries : {3, 12000}) {
    TempDir dir;
    const std::string path = dir.File("list.vorn");
    {
      StorePtr writer = NewStore();
      PlaylistItem item = PatternItem(2);
      WideString name(60, WIDE('h'));
      item.fileName = name.data();
      for (int i = 0; i < entries; ++i) ASSERT_EQ(writer->AddItem(&item, -1), S_OK);
      ASSERT_EQ(writer->Save(Wide(path).c_str(), 0), S_OK);
    }
    g_heldPath = path.c_str();
    g_readsSeen = 0;
    g_readsUnheld = 0;
    g_opens = 0;
    PosixCalls calls = RealPosixCalls();
    calls.read = CheckedRead;
    calls.pread = CheckedPread;
    calls.openat = CountedOpen;
    StorePtr store = NewStore();
    {
      ScopedPosixCalls checked(calls);
      // Loaded twice: letting go of the first load must not end the second's
      // hold of the same file.
      ASSERT_EQ(store->Load(Wide(path).c_str()), S_OK);
      ASSERT_EQ(store->Load(Wide(path).c_str()), S_OK);
      // Walked twice, the second time after a restart, which opens nothing.
      const WalkPtr walk = WalkOf(*store);
      for (int pass = 0; pass < 2; ++pass) {
        std::uint32_t walked = 0;
        for (; GetCurrent(*store).result == S_OK; ++walked) ASSERT_EQ(store->MoveNext(), S_OK);
        EXPECT_EQ(walked, static_cast<std::uint32_t>(entries));
        ASSERT_EQ(walk->Restart(), S_OK);
      }
    }
    EXPECT_EQ(g_opens, 2) << "one open per load";
    // Each of the two loads and the two walks read the whole file through the
    // window: the reads of every pass were seen.
    const auto windows = static_cast<int>(std::filesystem::file_size(path) / VornReader::kWindow);
    EXPECT_GE(g_readsSeen, 4 * std::max(windows, 1)) << entries;
    EXPECT_EQ(g_readsUnheld, 0) << entries << " entries, " << g_readsSeen << " reads";
    // Once the store lets go, a writer gets in.
    store.reset();
    EXPECT_FALSE(AnotherProcessIsKeptOut());
  }
}

// Rewrites the file under the load's first pass, as a program that ignores
// holds might: at the second read of the file, once its header is in.
const char* g_rewrittenPath = nullptr;
std::string g_rewrite;
int g_readsBeforeRewrite = 0;
ssize_t RewritingPread(int fd, void* buffer, std::size_t size, off_t offset) {
  if (g_readsBeforeRewrite-- == 0) {
    // The change time moves in ticks of a few milliseconds at most.
    usleep(30000);
    WriteBytes(g_rewrittenPath, g_rewrite);
  }
  return RealPosixCalls().pread(fd, buffer, size, offset);
}

// A file whose bytes change under the first pass is not called damaged:
// whether its size or only its change time moved, the load says it changed
// while it was read. The same bytes found at rest are damage.
TEST(VornFileFaultTest, AFileRewrittenUnderTheFirstPassChangedAndIsNotDamaged) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  {
    StorePtr writer = NewStore();
    AddManyEntries(*writer);
    ASSERT_EQ(writer->Save(Wide(path).c_str(), 0), S_OK);
  }
  const std::string good = ReadBytes(path);
  std::string sameSize = good;
  sameSize[sameSize.size() - 10] ^= 0x20;  // in the last name: the checksum no longer holds
  std::string longer = good + "trailing";
  PosixCalls calls = RealPosixCalls();
  calls.pread = RewritingPread;
  for (const std::string* rewrite : {&sameSize, &longer}) {
    WriteBytes(path, good);
    g_rewrittenPath = path.c_str();
    g_rewrite = *rewrite;
    g_readsBeforeRewrite = 1;
    StorePtr store = NewStore();
    {
      ScopedPosixCalls faults(calls);
      EXPECT_EQ(store->Load(Wide(path).c_str()), store_result::kChangedWhileRead) << rewrite->size();
    }
    // At rest, the same bytes are damaged.
    const HRESULT atRest = store->Load(Wide(path).c_str());
    EXPECT_TRUE(atRest == store_result::kChecksumMismatch || atRest == store_result::kTrailingBytes)
        << std::hex << atRest;
  }
}

}  // namespace
}  // namespace trelmox
