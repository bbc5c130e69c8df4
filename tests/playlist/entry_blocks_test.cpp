#include "playlist/entry_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "allocation_watch.h"
#include "playlist/vorn_format.h"
#include "test_entries.h"

namespace trelmox {
namespace {

using testing::AllocationWatch;
using testing::DecodeBytes;
using testing::EncodeToBytes;

// Inserts an entry that carries `id` in its loops field and a name of
// `nameLength` units.
bool InsertEntry(EntryBlocks* entries, std::uint32_t position, std::int32_t id,
                 std::size_t nameLength) {
  PlaylistItem item;
  std::memset(&item, 0, sizeof item);
  item.loops = id;
  const WideString name(nameLength, WIDE('n'));
  std::size_t size = 0;
  if (!vorn::EntrySizeFor(nameLength, &size)) return false;
  std::uint8_t* out = entries->Insert(position, size);
  if (out == nullptr) return false;
  vorn::EncodeEntry(item, name, out);
  return true;
}

std::int32_t IdOf(const std::uint8_t* entry) {
  PlaylistItem item;
  vorn::DecodeRecord(entry, &item);
  return item.loops;
}

// Walks a copy made through the file form, so the cursor of `entries` stays.
std::vector<std::int32_t> Ids(const EntryBlocks& entries) {
  EntryBlocks copy;
  EXPECT_EQ(DecodeBytes(EncodeToBytes(entries), &copy), S_OK);
  std::vector<std::int32_t> ids;
  for (const std::uint8_t* entry = copy.Current(); entry != nullptr; entry = copy.Current()) {
    ids.push_back(IdOf(entry));
    copy.MoveNext();
  }
  return ids;
}

TEST(EntryBlocksTest, InsertsAnywhereKeepOrder) {
  // Positions from a fixed pseudo-random sequence, names from empty to
  // larger than a block, so that inserts land inside blocks (splitting
  // them), at block boundaries and at the ends.
  EntryBlocks entries;
  std::vector<std::int32_t> model;
  std::uint32_t state = 7;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  std::uint32_t last = 0;
  for (std::int32_t id = 0; id < 3000; ++id) {
    const std::uint32_t choice = next() % 5;
    std::uint32_t position = static_cast<std::uint32_t>(model.size());  // append
    if (choice == 1) position = 0;
    if (choice == 2) position = next() % (static_cast<std::uint32_t>(model.size()) + 1);
    // Just before the entry inserted last: the end of a split block's head.
    if (choice == 3) position = last;
    last = position;
    const std::size_t nameLength = id % 97 == 0 ? 40000 : next() % 300;
    ASSERT_TRUE(InsertEntry(&entries, position, id, nameLength));
    model.insert(model.begin() + static_cast<std::ptrdiff_t>(position), id);
  }
  ASSERT_EQ(entries.count(), model.size());
  EXPECT_EQ(Ids(entries), model);

  // The cursor walks the same order.
  for (std::size_t i = 0; i < model.size(); ++i) {
    ASSERT_NE(entries.Current(), nullptr);
    ASSERT_EQ(IdOf(entries.Current()), model[i]) << i;
    ASSERT_TRUE(entries.MoveNext());
  }
  EXPECT_EQ(entries.Current(), nullptr);
  EXPECT_FALSE(entries.MoveNext());
}

TEST(EntryBlocksTest, InsertBeyondTheEndChangesNothing) {
  EntryBlocks entries;
  EXPECT_EQ(entries.Insert(1, 100), nullptr);
  ASSERT_TRUE(InsertEntry(&entries, 0, 1, 3));
  EXPECT_EQ(entries.Insert(2, 100), nullptr);
  EXPECT_EQ(entries.count(), 1u);
  EXPECT_EQ(Ids(entries), std::vector<std::int32_t>{1});
}

TEST(EntryBlocksTest, CursorKeepsItsIndexAcrossInserts) {
  EntryBlocks entries;
  EXPECT_EQ(entries.Current(), nullptr);
  ASSERT_TRUE(InsertEntry(&entries, 0, 10, 1));
  // A cursor at the end of an empty playlist now shows the first entry.
  ASSERT_NE(entries.Current(), nullptr);
  EXPECT_EQ(IdOf(entries.Current()), 10);
  ASSERT_TRUE(InsertEntry(&entries, 1, 11, 1));
  ASSERT_TRUE(entries.MoveNext());
  EXPECT_EQ(IdOf(entries.Current()), 11);
  ASSERT_TRUE(InsertEntry(&entries, 0, 9, 1));  // before the cursor: index 1 is now 10
  EXPECT_EQ(IdOf(entries.Current()), 10);
  ASSERT_TRUE(InsertEntry(&entries, 3, 12, 1));  // after it: no change
  EXPECT_EQ(IdOf(entries.Current()), 10);
  EXPECT_EQ(Ids(entries), (std::vector<std::int32_t>{9, 10, 11, 12}));
}

TEST(EntryBlocksTest, MemoryStaysNearTheFileSize) {
  const auto typical = [](std::int32_t id) {
    return std::size_t{40} + static_cast<std::size_t>(id % 60);
  };
  // Entries just under the own-block size leave the most unused room.
  const auto awkward = [](std::int32_t id) {
    return id % 2 == 0 ? std::size_t{32000} : std::size_t{10};
  };
  const auto append = [](std::uint32_t count) { return count; };
  struct Case {
    const char* what;
    std::size_t (*nameLength)(std::int32_t);
    std::uint32_t (*position)(std::uint32_t count);
    std::size_t total;  // bytes of entries to insert
  } cases[] = {
      {"typical names appended", typical, append, std::size_t{24} << 20},
      {"awkward sizes appended", awkward, append, std::size_t{24} << 20},
      // Each entry before all the others, or before the one inserted last
      // in the middle: no entry may take a large block for itself.
      {"typical names at the front", typical, [](std::uint32_t) { return 0u; },
       std::size_t{3} << 20},
      {"awkward sizes at the front", awkward, [](std::uint32_t) { return 0u; },
       std::size_t{3} << 20},
      {"typical names at one place", typical,
       [](std::uint32_t count) { return count < 100 ? count : 100u; }, std::size_t{3} << 20},
  };
  for (const Case& c : cases) {
    const AllocationWatch watch;
    EntryBlocks entries;
    std::size_t bytes = 0;
    for (std::int32_t id = 0; bytes < c.total; ++id) {
      const std::size_t nameLength = c.nameLength(id);
      ASSERT_TRUE(InsertEntry(&entries, c.position(entries.count()), id, nameLength));
      bytes += vorn::kMinEntrySize + 2 * nameLength;
    }
    // At most about 1/16 unused in full blocks, plus the last block's room.
    EXPECT_LE(watch.peak(), bytes + bytes / 16 + (std::size_t{1} << 20)) << c.what;
    EXPECT_GE(watch.peak(), bytes) << c.what;
  }
}

TEST(EntryBlocksTest, AdoptedBufferIsTheStoreAndGrowsBesideIt) {
  EntryBlocks source;
  for (std::int32_t id = 0; id < 5; ++id) ASSERT_TRUE(InsertEntry(&source, source.count(), id, 3));
  const std::vector<std::uint8_t> file = EncodeToBytes(source);

  EntryBlocks entries;
  {
    const AllocationWatch watch;
    ASSERT_EQ(DecodeBytes(file, &entries), S_OK);
    // The copy DecodeBytes makes and the block that points into it, but no
    // copy of the entries beside the file's bytes.
    EXPECT_LT(watch.peak(), 2 * file.size() - vorn::kHeaderSize - vorn::kChecksumSize);
  }
  ASSERT_TRUE(InsertEntry(&entries, 5, 5, 0));
  ASSERT_TRUE(InsertEntry(&entries, 2, 50, 0));  // splits the adopted block
  ASSERT_TRUE(InsertEntry(&entries, 3, 52, 0));
  ASSERT_TRUE(InsertEntry(&entries, 2, 51, 0));  // after the head of the split
  ASSERT_TRUE(InsertEntry(&entries, 0, 49, 0));
  EXPECT_EQ(Ids(entries), (std::vector<std::int32_t>{49, 0, 1, 51, 50, 52, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace trelmox
