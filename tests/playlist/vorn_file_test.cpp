// The store against real files: Save and Load through the platform layer.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "allocation_watch.h"
#include "platform/file.h"
#include "playlist/store_results.h"
#include "playlist/vorn_reader.h"
#include "playlist/vorn_writer.h"
#include "playlist/vorn_store.h"
#include "store_ptr.h"
#include "support/temp_dir.h"
#include "support/wide_path.h"
#include "test_entries.h"

namespace trelmox {
namespace {

using platform::Refusal;
using testing::AllocationWatch;
using testing::AppendEntry;
using testing::CountOf;
using testing::EncodeToBytes;
using testing::Exists;
using testing::GetCurrent;
using testing::Listing;
using testing::NewStore;
using testing::PatternItem;
using testing::ReadBytes;
using testing::RemainingNames;
using testing::SameRecord;
using testing::TempDir;
using testing::WalkOf;
using testing::WalkPtr;
using testing::Wide;
using testing::WriteBytes;

using Names = std::vector<WideString>;

std::string AsString(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

const WideString kNames[] = {
    WIDE("/videos/first clip.avi"),
    WIDE("C:\\Videos\\\u00E9t\u00E9 \U0001F3AC.mkv"),
    WideString{WIDE('b'), static_cast<WideChar>(0xDCFF), WIDE('.'), WIDE('a'), WIDE('v'),
               WIDE('i')},  // an undecodable byte
    WIDE(""),
};

void AddSamples(IPlaylistStore& store) {
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    PlaylistItem item = PatternItem(static_cast<std::uint8_t>(i));
    WideString name = kNames[i];
    item.fileName = name.data();
    ASSERT_EQ(store.AddItem(&item, -1), S_OK);
  }
}

// The same playlist as AddSamples, encoded in memory.
std::string SampleFileBytes() {
  EntryBlocks entries;
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    AppendEntry(&entries, PatternItem(static_cast<std::uint8_t>(i)), kNames[i]);
  }
  return AsString(EncodeToBytes(entries));
}

class VornFileTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(VornStoreObjectCount(), 0) << "a store was not released"; }
  TempDir dir_;
};

TEST_F(VornFileTest, SaveWritesTheLayoutAndLoadReadsItBack) {
  const std::string path = dir_.File("list.vorn");
  {
    StorePtr store = NewStore();
    AddSamples(*store);
    ASSERT_EQ(store->Save(Wide(path).c_str(), 0), S_OK);
  }
  EXPECT_EQ(ReadBytes(path), SampleFileBytes());
  EXPECT_EQ(Listing(dir_.path()), std::vector<std::string>{"list.vorn"});

  StorePtr store = NewStore();
  ASSERT_EQ(store->Load(Wide(path).c_str()), S_OK);
  ASSERT_EQ(CountOf(*store), std::size(kNames));
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    const testing::Current current = GetCurrent(*store);
    ASSERT_EQ(current.result, S_OK);
    EXPECT_TRUE(SameRecord(current.item, PatternItem(static_cast<std::uint8_t>(i)))) << i;
    EXPECT_TRUE(current.name == kNames[i]) << i;
    EXPECT_EQ(store->MoveNext(), S_OK);
  }
  EXPECT_EQ(GetCurrent(*store).result, E_BOUNDS);

  // A loaded playlist grows and saves like any other.
  PlaylistItem item = PatternItem(9);
  WideString name = WIDE("added");
  item.fileName = name.data();
  ASSERT_EQ(store->AddItem(&item, 1), S_OK);
  ASSERT_EQ(store->Save(Wide(path).c_str(), 0), S_OK);
  StorePtr again = NewStore();
  ASSERT_EQ(again->Load(Wide(path).c_str()), S_OK);
  EXPECT_EQ(RemainingNames(*again),
            (Names{kNames[0], WIDE("added"), kNames[1], kNames[2], kNames[3]}));
  EXPECT_EQ(Listing(dir_.path()), std::vector<std::string>{"list.vorn"});
}

TEST_F(VornFileTest, EmptyPlaylistSavesAndLoads) {
  const std::string path = dir_.File("empty.vorn");
  StorePtr store = NewStore();
  ASSERT_EQ(store->Save(Wide(path).c_str(), 0), S_OK);
  EXPECT_EQ(ReadBytes(path).size(), 20u);
  AddSamples(*store);
  ASSERT_EQ(store->Load(Wide(path).c_str()), S_OK);  // replaces, even with nothing
  EXPECT_EQ(CountOf(*store), 0u);
  EXPECT_EQ(GetCurrent(*store).result, E_BOUNDS);
}

TEST_F(VornFileTest, LoadPutsTheCursorOnTheFirstEntry) {
  const std::string path = dir_.File("list.vorn");
  WriteBytes(path, SampleFileBytes());
  StorePtr store = NewStore();
  ASSERT_EQ(store->Load(Wide(path).c_str()), S_OK);
  RemainingNames(*store);  // to the end
  ASSERT_EQ(store->Load(Wide(path).c_str()), S_OK);
  EXPECT_EQ(CountOf(*store), std::size(kNames));  // replaced, not appended
  EXPECT_EQ(GetCurrent(*store).name, kNames[0]);
}

// `bytes` with its checksum made right again, so that the fault behind it
// is what the load finds.
std::string Resummed(std::string bytes) {
  const std::vector<std::uint8_t> fixed =
      testing::WithChecksum(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  return AsString(fixed);
}

// The system's number a store result carries; -1 when it carries none.
long SystemCodeOf(HRESULT result) {
  long code = -1;
  return store_result::SystemCode(result, &code) ? code : -1;
}

// Each way a load fails has its own result, and leaves the store as it was.
TEST_F(VornFileTest, FailedLoadKeepsThePlaylistAndCursor) {
  const std::string good = SampleFileBytes();
  constexpr std::size_t kFirstNameLength = 16 + 96;
  std::string flipped = good;
  flipped[40] = static_cast<char>(flipped[40] ^ 0x04);
  auto withU32 = [&](std::size_t at, std::uint32_t value) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    return Resummed(bytes);
  };
  std::string nul = good;
  nul[kFirstNameLength + 4] = 0;
  nul[kFirstNameLength + 5] = 0;
  std::string pointer = good;
  pointer[16 + 56] = 1;
  auto file = [&](const char* name, const std::string& bytes) {
    WriteBytes(dir_.File(name), bytes);
    return dir_.File(name);
  };
  std::filesystem::create_directory(dir_.File("folder.vorn"));
  const struct Case {
    const char* what;
    std::string path;
    HRESULT expected;
  } cases[] = {
      {"empty file", file("empty.vorn", ""), store_result::kEmpty},
      {"text file", file("text.vorn", "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n"),
       store_result::kNotPlaylist},
      {"other magic", file("magic.vorn", "TRMXVORM" + good.substr(8)), store_result::kNotPlaylist},
      {"version 2", file("version.vorn", withU32(8, 2)), store_result::kOtherVersion},
      {"cut in the header", file("cut1.vorn", good.substr(0, 12)), store_result::kCutShort},
      {"cut in the first entry", file("cut2.vorn", good.substr(0, 70)), store_result::kCutShort},
      {"cut in a name", file("cut3.vorn", good.substr(0, kFirstNameLength + 9)),
       store_result::kCutShort},
      {"checksum cut", file("cut4.vorn", good.substr(0, good.size() - 1)),
       store_result::kCutShort},
      {"count one over", file("over.vorn", withU32(12, 5)), store_result::kCutShort},
      {"count one short", file("short.vorn", withU32(12, 3)), store_result::kTrailingBytes},
      {"huge count", file("count.vorn", withU32(12, 0xFFFFFFFFu)), store_result::kCutShort},
      {"trailing byte", file("long.vorn", good + '\0'), store_result::kTrailingBytes},
      {"pointer slot", file("pointer.vorn", Resummed(pointer)), store_result::kBadPointerSlot},
      {"NUL in a name", file("zero.vorn", Resummed(nul)), store_result::kNulInName},
      {"one changed byte", file("flip.vorn", flipped), store_result::kChecksumMismatch},
  };
  for (const Case& c : cases) {
    StorePtr store = NewStore();
    AddSamples(*store);
    ASSERT_EQ(store->MoveNext(), S_OK);
    EXPECT_EQ(store->Load(Wide(c.path).c_str()), c.expected) << c.what;
    EXPECT_EQ(CountOf(*store), std::size(kNames)) << c.what;
    EXPECT_TRUE(GetCurrent(*store).name == kNames[1]) << c.what;
  }

  // The system's own failures carry its number.
  StorePtr store = NewStore();
#ifdef _WIN32
  EXPECT_EQ(SystemCodeOf(store->Load(Wide(dir_.File("missing.vorn")).c_str())), 2);  // not found
  // The system would say "Access is denied" of a folder: the tool names it.
  EXPECT_EQ(store->Load(Wide(dir_.File("folder.vorn")).c_str()),
            store_result::FromRefusal(Refusal::kFolder));
#else
  EXPECT_EQ(SystemCodeOf(store->Load(Wide(dir_.File("missing.vorn")).c_str())), ENOENT);
  EXPECT_EQ(SystemCodeOf(store->Load(Wide(dir_.File("folder.vorn")).c_str())), EISDIR);
  EXPECT_EQ(store->Load(WIDE("/dev/null")), store_result::FromRefusal(Refusal::kNotRegularFile));
#endif
}

#ifdef _WIN32
TEST_F(VornFileTest, LoadFailsWhileAWriterHoldsTheFile) {
  const std::string path = dir_.File("list.vorn");
  platform::File writer;
  platform::Failure failure;
  ASSERT_TRUE(platform::File::OpenForWriting(path, std::nullopt, &writer, &failure));
  const std::string bytes = SampleFileBytes();
  ASSERT_TRUE(writer.Write(bytes.data(), bytes.size(), &failure));
  StorePtr store = NewStore();
  EXPECT_EQ(store->Load(Wide(path).c_str()), store_result::FromRefusal(Refusal::kInUse));
  ASSERT_TRUE(writer.Close(&failure));
  EXPECT_EQ(store->Load(Wide(path).c_str()), S_OK);
}
#else
TEST_F(VornFileTest, LoadFailsWhileAWriterHoldsTheFile) {
  const std::string path = dir_.File("list.vorn");
  const std::string bytes = SampleFileBytes();
  // Holds keep other processes out (the process's own opens share them):
  // the writer is a child process.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    platform::File file;
    platform::Failure failure;
    const bool wrote = platform::File::OpenForWriting(path, std::nullopt, &file, &failure) &&
                       file.Write(bytes.data(), bytes.size(), &failure);
    if (write(ready[1], wrote ? "y" : "n", 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  StorePtr store = NewStore();
  EXPECT_EQ(store->Load(Wide(path).c_str()), store_result::FromRefusal(Refusal::kInUse));
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(store->Load(Wide(path).c_str()), S_OK);
}
#endif

TEST_F(VornFileTest, ImplausibleCountsAndLengthsAllocateNoMoreThanTheFile) {
  std::string file = SampleFileBytes();
  const std::string hugeCount =
      file.substr(0, 12) + std::string("\xff\xff\xff\xff", 4) + file.substr(16);
  std::string hugeName = file;
  hugeName.replace(16 + 96, 4, std::string("\xff\xff\xff\x7f", 4));
  for (const std::string& bytes : {hugeCount, hugeName}) {
    const std::string path = dir_.File("bad.vorn");
    WriteBytes(path, bytes);
    const WideString widePath = Wide(path);
    StorePtr store = NewStore();
    AllocationWatch watch;
    EXPECT_EQ(store->Load(widePath.c_str()), store_result::kCutShort);
    EXPECT_LE(watch.largest(), std::max<std::size_t>(bytes.size(), 1024));
  }
}

// Writes a sparse file of `size` bytes: a header counting `count` entries,
// then nothing but zeros, in which every entry reads as an empty name.
void WriteSparsePlaylist(const std::string& path, std::uint32_t count, std::uint64_t size) {
  std::string header("TRMXVORN\x01\0\0\0", 12);
  for (int i = 0; i < 4; ++i) header.push_back(static_cast<char>(count >> (8 * i)));
  WriteBytes(path, header);
  std::filesystem::resize_file(path, size);
}

// A file of 2 GiB whose header is plausible but whose entries end long
// before it does is refused from its layout, after reading those entries and
// little more: at once, and with little memory.
TEST_F(VornFileTest, HugeSparseFileIsRefusedFromItsLayout) {
  const std::string path = dir_.File("sparse.vorn");
  WriteSparsePlaylist(path, 1000, std::uint64_t{2} << 30);
  StorePtr store = NewStore();
  AllocationWatch watch;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(store->Load(Wide(path).c_str()), store_result::kTrailingBytes);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_LE(watch.peak(), std::size_t{1} << 20);
  // A few milliseconds in an optimised build; generous for sanitizers.
  EXPECT_LT(took.count(), 2.0);
  EXPECT_EQ(CountOf(*store), 0u);
}

// A sparse file whose count is the most its size could hold (with 28 bytes
// left over after the last entry) shows its fault only at the end: its
// layout is walked through to there, but the file is never held in memory.
TEST_F(VornFileTest, SparseFileWithTheLargestCountIsNeverHeldInMemory) {
  constexpr std::uint64_t kSize = std::uint64_t{256} << 20;
  const std::string path = dir_.File("sparse.vorn");
  WriteSparsePlaylist(path, static_cast<std::uint32_t>((kSize - 20) / 100), kSize);
  StorePtr store = NewStore();
  AllocationWatch watch;
  EXPECT_EQ(store->Load(Wide(path).c_str()), store_result::kTrailingBytes);
  EXPECT_LE(watch.peak(), std::size_t{1} << 20);
}

// Loading reads through a window whatever the file's size; a save after a
// load reads the file in once, keeping its own bytes as the playlist, and
// streams it out through one buffer: a large playlist never sits in memory
// twice.
TEST_F(VornFileTest, LargePlaylistIsHeldOnceInMemory) {
  const std::string path = dir_.File("large.vorn");
  constexpr std::size_t kEntries = 40000;
  {
    StorePtr store = NewStore();
    PlaylistItem item = PatternItem(3);
    WideString name(60, WIDE('v'));
    for (std::size_t i = 0; i < kEntries; ++i) {
      name[i % 60] = static_cast<WideChar>(WIDE('a') + i % 26);
      item.fileName = name.data();
      ASSERT_EQ(store->AddItem(&item, -1), S_OK);
    }
    AllocationWatch watch;
    ASSERT_EQ(store->Save(Wide(path).c_str(), 0), S_OK);
    EXPECT_LE(watch.peak(), StreamingSave::kBuffer + (std::size_t{64} << 10));
  }
  const auto fileSize = static_cast<std::size_t>(std::filesystem::file_size(path));
  ASSERT_EQ(fileSize, 20 + kEntries * (100 + 120));

  StorePtr store = NewStore();
  {
    AllocationWatch watch;
    ASSERT_EQ(store->Load(Wide(path).c_str()), S_OK);
    EXPECT_LE(watch.peak(), VornReader::kWindow + (std::size_t{64} << 10));
  }
  EXPECT_EQ(CountOf(*store), kEntries);

  // The loaded file's buffer is written out again as it is.
  const std::string copy = dir_.File("copy.vorn");
  AllocationWatch watch;
  ASSERT_EQ(store->Save(Wide(copy).c_str(), 0), S_OK);
  EXPECT_LE(watch.peak(), fileSize + StreamingSave::kBuffer + (std::size_t{64} << 10));
  EXPECT_TRUE(ReadBytes(copy) == ReadBytes(path));
}

// Names of every length that matters to the reading window: empty, short,
// some that straddle the window's edge, and long ones that go past it.
std::vector<WideString> WindowTestNames() {
  std::vector<WideString> names;
  for (int i = 0; i < 3000; ++i) {
    names.push_back(WideString(static_cast<std::size_t>(i % 97), static_cast<WideChar>(WIDE('a') + i % 26)));
    if (i % 700 == 0) names.push_back(WideString(70000 + static_cast<std::size_t>(i), WIDE('L')));
    if (i == 1500) names.push_back(WideString(VornReader::kWindow, WIDE('W')));
  }
  return names;
}

struct Walked {
  std::vector<PlaylistItem> items;  // fileName null
  std::vector<WideString> names;
  HRESULT end = S_OK;  // the first failure, if any
};

// Walks the store from the cursor to the end as an export does; with
// `lookTwice`, the first entry is asked for twice.
Walked Walk(IPlaylistStore& store, bool lookTwice = false) {
  Walked walked;
  std::uint32_t count = 0;
  EXPECT_EQ(store.GetCount(&count), S_OK);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (lookTwice && i == 0) GetCurrent(store);
    testing::Current current = GetCurrent(store);
    if (FAILED(current.result)) {
      walked.end = current.result;
      return walked;
    }
    walked.items.push_back(current.item);
    walked.names.push_back(current.name);
    if (const HRESULT moved = store.MoveNext(); FAILED(moved)) {
      walked.end = moved;
      return walked;
    }
  }
  return walked;
}

// Takes every entry through the walk, as an export does. A name of 1,000
// units or more is first refused unread, and the walk stays where it was.
std::vector<WideString> TakeAll(IPlaylistWalk& walk) {
  WideString small(1000, 0);
  WideString large(VornReader::kWindow + 71000, 0);
  std::vector<WideString> names;
  PlaylistItem item{};
  std::uint32_t units = 0;
  const auto takeNext = [&](WideString& name) {
    return walk.TakeNext(name.data(), static_cast<std::uint32_t>(name.size()), &item, &units);
  };
  for (HRESULT taken = takeNext(small); taken != E_BOUNDS; taken = takeNext(small)) {
    if (taken == S_FALSE) {
      EXPECT_GE(units, small.size());
      taken = takeNext(large);
    }
    EXPECT_EQ(taken, S_OK);
    if (taken != S_OK) break;
    names.emplace_back(item.fileName);
    EXPECT_EQ(units, names.back().size());
  }
  return names;
}

// A file larger than the window, walked once, gives exactly the entries that
// were saved, and the same as the playlist read whole.
TEST_F(VornFileTest, WalkingALoadedFileGivesWhatReadingItWholeGives) {
  const std::string path = dir_.File("large.vorn");
  const std::vector<WideString> names = WindowTestNames();
  {
    StorePtr store = NewStore();
    for (std::size_t i = 0; i < names.size(); ++i) {
      PlaylistItem item = PatternItem(static_cast<std::uint8_t>(i));
      WideString name = names[i];
      item.fileName = name.data();
      ASSERT_EQ(store->AddItem(&item, -1), S_OK);
    }
    ASSERT_EQ(store->Save(Wide(path).c_str(), 0), S_OK);
  }
  ASSERT_GT(std::filesystem::file_size(path), 4 * VornReader::kWindow);

  StorePtr streamed = NewStore();
  ASSERT_EQ(streamed->Load(Wide(path).c_str()), S_OK);
  const Walked once = Walk(*streamed);
  StorePtr whole = NewStore();
  ASSERT_EQ(whole->Load(Wide(path).c_str()), S_OK);
  const Walked twice = Walk(*whole, /*lookTwice=*/true);

  ASSERT_EQ(once.end, S_OK);
  ASSERT_EQ(twice.end, S_OK);
  ASSERT_EQ(once.names.size(), names.size());
  EXPECT_TRUE(once.names == names);
  EXPECT_TRUE(twice.names == names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_TRUE(SameRecord(once.items[i], PatternItem(static_cast<std::uint8_t>(i)))) << i;
    ASSERT_TRUE(SameRecord(twice.items[i], once.items[i])) << i;
  }

  // Moving on without looking passes over entries; the walk stays in step.
  StorePtr skipping = NewStore();
  ASSERT_EQ(skipping->Load(Wide(path).c_str()), S_OK);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i % 3 == 0) {
      ASSERT_TRUE(GetCurrent(*skipping).name == names[i]) << i;
    }
    ASSERT_EQ(skipping->MoveNext(), S_OK) << i;
  }
  EXPECT_EQ(skipping->MoveNext(), S_FALSE);
  EXPECT_EQ(GetCurrent(*skipping).result, E_BOUNDS);

  // Restarted, from the end or from the middle, the walk gives it all again,
  // taking an entry a call; so does the playlist read whole.
  const WalkPtr walk = WalkOf(*skipping);
  ASSERT_EQ(walk->Restart(), S_OK);
  EXPECT_TRUE(TakeAll(*walk) == names);
  ASSERT_EQ(walk->Restart(), S_OK);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(skipping->MoveNext(), S_OK);
  ASSERT_EQ(walk->Restart(), S_OK);
  EXPECT_TRUE(TakeAll(*walk) == names);
  const WalkPtr wholeWalk = WalkOf(*whole);
  ASSERT_EQ(wholeWalk->Restart(), S_OK);
  EXPECT_TRUE(TakeAll(*wholeWalk) == names);
}

// Writes `bytes` over the file's bytes at `offset`, in place, as a program
// that ignores holds might.
void Overwrite(const std::string& path, std::uint64_t offset, const std::string& bytes) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Bytes that change between the load's check and the walk make the walk
// fail by the time it leaves the last entry, however they change; the whole
// read that a save after a load makes fails at once.
TEST_F(VornFileTest, AFileChangedAfterItsLoadFailsTheWalk) {
#ifdef _WIN32
  GTEST_SKIP() << "a reader's share mode keeps every writer out: the file cannot change";
#endif
  const std::string path = dir_.File("list.vorn");
  const std::string good = SampleFileBytes();
  std::string otherPlaylist = good;
  otherPlaylist[16 + 64] = static_cast<char>(otherPlaylist[16 + 64] + 1);  // first entry's loops
  otherPlaylist = Resummed(otherPlaylist);
  const struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"a name's byte", [&] { Overwrite(path, good.size() - 30, "X"); }},
      {"the checksum", [&] { Overwrite(path, good.size() - 2, "\x55"); }},
      {"another whole playlist", [&] { Overwrite(path, 0, otherPlaylist); }},
      {"cut short", [&] { std::filesystem::resize_file(path, good.size() - 40); }},
      {"the header", [&] { Overwrite(path, 12, std::string("\x02\0\0\0", 4)); }},
      {"a name's length, past the end", [&] { Overwrite(path, 16 + 96, "\xff\xff\xff\x7f"); }},
      {"a name's length, shorter", [&] { Overwrite(path, 16 + 96, std::string("\x01\0\0\0", 4)); }},
  };
  // A change before the second walk of a restarted store shows the same way.
  for (const bool walkedBefore : {false, true}) {
    for (const Case& c : cases) {
      WriteBytes(path, good);
      StorePtr store = NewStore();
      ASSERT_EQ(store->Load(Wide(path).c_str()), S_OK) << c.what;
      StorePtr saving = NewStore();
      ASSERT_EQ(saving->Load(Wide(path).c_str()), S_OK) << c.what;
      const WalkPtr walk = WalkOf(*store);
      if (walkedBefore) {
        ASSERT_EQ(Walk(*store).end, S_OK);
        ASSERT_EQ(walk->Restart(), S_OK);
      }
      c.change();
      EXPECT_EQ(Walk(*store).end, store_result::kChangedWhileRead) << c.what << walkedBefore;
      // The failure stays, a restart included.
      EXPECT_EQ(store->MoveNext(), store_result::kChangedWhileRead) << c.what;
      EXPECT_EQ(walk->Restart(), store_result::kChangedWhileRead) << c.what;
      EXPECT_EQ(saving->Save(Wide(dir_.File("copy.vorn")).c_str(), 0),
                store_result::kChangedWhileRead)
          << c.what;
      EXPECT_FALSE(Exists(dir_.File("copy.vorn"))) << c.what;
    }
  }
}

// What does not walk the file once from front to back reads it whole first,
// and works as on any playlist.
TEST_F(VornFileTest, AddingAndSavingAfterALoadReadTheFileWhole) {
  const std::string path = dir_.File("list.vorn");
  WriteBytes(path, SampleFileBytes());
  StorePtr store = NewStore();
  ASSERT_EQ(store->Load(Wide(path).c_str()), S_OK);
  EXPECT_TRUE(GetCurrent(*store).name == kNames[0]);
  ASSERT_EQ(store->MoveNext(), S_OK);
  EXPECT_TRUE(GetCurrent(*store).name == kNames[1]);
  // Inserted before the cursor: the cursor keeps its index.
  PlaylistItem item = PatternItem(7);
  WideString name = WIDE("inserted");
  item.fileName = name.data();
  ASSERT_EQ(store->AddItem(&item, 0), S_OK);
  EXPECT_TRUE(GetCurrent(*store).name == kNames[0]);
  ASSERT_EQ(store->Save(Wide(path).c_str(), 0), S_OK);  // over the file it loaded
  StorePtr again = NewStore();
  ASSERT_EQ(again->Load(Wide(path).c_str()), S_OK);
  EXPECT_EQ(RemainingNames(*again), (Names{WIDE("inserted"), kNames[0], kNames[1], kNames[2], kNames[3]}));
}

TEST_F(VornFileTest, SaveReplacesAnExistingFileWhole) {
  const std::string path = dir_.File("list.vorn");
  WriteBytes(path, std::string(5000, 'x'));  // longer than the new content
  StorePtr store = NewStore();
  AddSamples(*store);
  ASSERT_EQ(store->Save(Wide(path).c_str(), 0), S_OK);
  EXPECT_EQ(ReadBytes(path), SampleFileBytes());
  EXPECT_EQ(Listing(dir_.path()), std::vector<std::string>{"list.vorn"});
}

TEST_F(VornFileTest, FailedSaveLeavesTheDestinationAndNoTemporaryFile) {
  StorePtr store = NewStore();
  AddSamples(*store);

  // The destination is a folder.
  const std::string folder = dir_.File("folder.vorn");
  std::filesystem::create_directory(folder);
  WriteBytes(folder + "/inside", "kept");
  EXPECT_EQ(store->Save(Wide(folder).c_str(), 0), store_result::FromRefusal(Refusal::kFolder));
  EXPECT_EQ(Listing(folder), std::vector<std::string>{"inside"});

  // The folder to write in does not exist.
  EXPECT_NE(SystemCodeOf(store->Save(Wide(dir_.File("missing/list.vorn")).c_str(), 0)), -1);
  EXPECT_FALSE(Exists(dir_.File("missing")));
  EXPECT_EQ(Listing(dir_.path()), std::vector<std::string>{"folder.vorn"});

  // The store is as it was and still saves.
  EXPECT_EQ(RemainingNames(*store), (Names(std::begin(kNames), std::end(kNames))));
  ASSERT_EQ(store->Save(Wide(dir_.File("list.vorn")).c_str(), 0), S_OK);
  EXPECT_EQ(ReadBytes(dir_.File("list.vorn")), SampleFileBytes());
}

}  // namespace
}  // namespace trelmox
