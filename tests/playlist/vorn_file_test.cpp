// The store against real files: Save and Load through the platform layer.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "allocation_watch.h"
#include "platform/file.h"
#include "playlist/vorn_store.h"
#include "store_ptr.h"
#include "support/temp_dir.h"
#include "test_entries.h"
#include "test_files.h"

namespace trelmox {
namespace {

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
using testing::StorePtr;
using testing::TempDir;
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

TEST_F(VornFileTest, FailedLoadKeepsThePlaylistAndCursor) {
  const std::string good = SampleFileBytes();
  std::string flipped = good;
  flipped[40] = static_cast<char>(flipped[40] ^ 0x04);
  const std::string hugeCount =
      good.substr(0, 12) + std::string("\xff\xff\xff\xff", 4) + good.substr(16);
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
      {"missing file", dir_.File("missing.vorn"), STG_E_FILENOTFOUND},
      {"folder", dir_.File("folder.vorn"), STG_E_FILENOTFOUND},
      {"empty file", file("empty.vorn", ""), STG_E_INVALIDHEADER},
      {"text file", file("text.vorn", "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n"),
       STG_E_INVALIDHEADER},
      {"truncated", file("cut.vorn", good.substr(0, good.size() - 1)), STG_E_INVALIDHEADER},
      {"bit flipped", file("flip.vorn", flipped), STG_E_INVALIDHEADER},
      {"trailing byte", file("long.vorn", good + '\0'), STG_E_INVALIDHEADER},
      {"huge count", file("count.vorn", hugeCount), STG_E_INVALIDHEADER},
  };
  for (const Case& c : cases) {
    StorePtr store = NewStore();
    AddSamples(*store);
    ASSERT_EQ(store->MoveNext(), S_OK);
    EXPECT_EQ(store->Load(Wide(c.path).c_str()), c.expected) << c.what;
    EXPECT_EQ(CountOf(*store), std::size(kNames)) << c.what;
    EXPECT_TRUE(GetCurrent(*store).name == kNames[1]) << c.what;
  }
}

#ifdef _WIN32
TEST_F(VornFileTest, LoadFailsWhileAWriterHoldsTheFile) {
  const std::string path = dir_.File("list.vorn");
  platform::File writer;
  platform::Failure failure;
  ASSERT_TRUE(platform::File::OpenForWriting(path, &writer, &failure));
  const std::string bytes = SampleFileBytes();
  ASSERT_TRUE(writer.Write(bytes.data(), bytes.size(), &failure));
  StorePtr store = NewStore();
  EXPECT_EQ(store->Load(Wide(path).c_str()), STG_E_FILENOTFOUND);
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
    const bool wrote = platform::File::OpenForWriting(path, &file, &failure) &&
                       file.Write(bytes.data(), bytes.size(), &failure);
    if (write(ready[1], wrote ? "y" : "n", 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  StorePtr store = NewStore();
  EXPECT_EQ(store->Load(Wide(path).c_str()), STG_E_FILENOTFOUND);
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
    EXPECT_EQ(store->Load(widePath.c_str()), STG_E_INVALIDHEADER);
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
  EXPECT_EQ(store->Load(Wide(path).c_str()), STG_E_INVALIDHEADER);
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
  EXPECT_EQ(store->Load(Wide(path).c_str()), STG_E_INVALIDHEADER);
  EXPECT_LE(watch.peak(), std::size_t{1} << 20);
}

// Loading keeps the file's own bytes as the playlist, and saving streams
// through one buffer: a large playlist never sits in memory twice.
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
    EXPECT_LE(watch.peak(), vorn::kEncodePiece + (std::size_t{64} << 10));
  }
  const auto fileSize = static_cast<std::size_t>(std::filesystem::file_size(path));
  ASSERT_EQ(fileSize, 20 + kEntries * (100 + 120));

  StorePtr store = NewStore();
  {
    AllocationWatch watch;
    ASSERT_EQ(store->Load(Wide(path).c_str()), S_OK);
    EXPECT_LE(watch.peak(), fileSize + (std::size_t{64} << 10));
  }
  EXPECT_EQ(CountOf(*store), kEntries);

  // The loaded file's buffer is written out again as it is.
  const std::string copy = dir_.File("copy.vorn");
  AllocationWatch watch;
  ASSERT_EQ(store->Save(Wide(copy).c_str(), 0), S_OK);
  EXPECT_LE(watch.peak(), vorn::kEncodePiece + (std::size_t{64} << 10));
  EXPECT_TRUE(ReadBytes(copy) == ReadBytes(path));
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
  EXPECT_EQ(store->Save(Wide(folder).c_str(), 0), STG_E_WRITEFAULT);
  EXPECT_EQ(Listing(folder), std::vector<std::string>{"inside"});

  // The folder to write in does not exist.
  EXPECT_EQ(store->Save(Wide(dir_.File("missing/list.vorn")).c_str(), 0), STG_E_WRITEFAULT);
  EXPECT_FALSE(Exists(dir_.File("missing")));
  EXPECT_EQ(Listing(dir_.path()), std::vector<std::string>{"folder.vorn"});

  // The store is as it was and still saves.
  EXPECT_EQ(RemainingNames(*store), (Names(std::begin(kNames), std::end(kNames))));
  ASSERT_EQ(store->Save(Wide(dir_.File("list.vorn")).c_str(), 0), S_OK);
  EXPECT_EQ(ReadBytes(dir_.File("list.vorn")), SampleFileBytes());
}

}  // namespace
}  // namespace trelmox
