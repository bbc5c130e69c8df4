// The store's files are the same bytes on every host: a playlist saved here
// equals, byte for byte, the one saved on x86-64 and kept in tests/data, and
// that file loads back into the same entries. Run on a big-endian host, this
// is what shows that every number and name unit is written and read in the
// file's own (little-endian) order rather than the host's.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "playlist/vorn_store.h"
#include "store_ptr.h"
#include "support/temp_dir.h"
#include "support/wide_path.h"
#include "test_entries.h"

namespace trelmox {
namespace {

using testing::CountOf;
using testing::GetCurrent;
using testing::NewStore;
using testing::ReadBytes;
using testing::SameRecord;
using testing::TempDir;
using testing::Wide;
using testing::WriteBytes;

constexpr char kGoldenFile[] = TRELMOX_TEST_DATA_DIR "/golden.vorn";

struct GoldenEntry {
  PlaylistItem item;
  WideString name;
};

// Every multi-byte field holds bytes that differ from one another, so that
// any swap shows; the floats include NaNs whose payloads must survive.
std::vector<GoldenEntry> GoldenEntries() {
  std::vector<GoldenEntry> entries(3);
  for (std::size_t e = 0; e < entries.size(); ++e) {
    PlaylistItem& item = entries[e].item;
    // Bytes 60..63 stay zero: a 64-bit build cannot hand them over.
    std::memset(&item, 0, sizeof item);
    for (std::size_t i = 0; i < sizeof item.reserved0; ++i)
      item.reserved0[i] = static_cast<std::uint8_t>(0x10 * e + i);
    for (std::size_t i = 0; i < sizeof item.reserved72; ++i)
      item.reserved72[i] = static_cast<std::uint8_t>(0xA0 + 0x10 * e + i);
    for (std::size_t i = 0; i < sizeof item.reserved92; ++i)
      item.reserved92[i] = static_cast<std::uint8_t>(0xF0 - 0x10 * e - i);
  }
  entries[0].item.loops = 0x01020304;
  entries[0].item.volume = -2;
  entries[0].item.scale = 0.75f;
  entries[0].item.speed = std::bit_cast<float>(0x7FC12345u);  // a NaN with a payload
  entries[0].item.screenRelative = 1;
  entries[0].item.keepAspect = 1;
  entries[0].item.monitorStyle = 1;
  entries[0].name = WIDE("/videos/Caf\u00E9 \u2713 \U0001F3AC.mkv");  // a surrogate pair

  entries[1].item.loops = INT32_MIN;
  entries[1].item.volume = 0x7F6E5D4C;
  entries[1].item.scale = -0.0f;
  entries[1].item.speed = std::bit_cast<float>(0xFFC0ABCDu);  // a negative NaN with a payload
  entries[1].item.bounce = 0xFF;
  // A lone surrogate: how a byte that is no UTF-8 travels in a name.
  entries[1].name = WideString{WIDE('x'), static_cast<WideChar>(0xDCFF), static_cast<WideChar>(0xFFFE),
                               static_cast<WideChar>(0x0102)};

  entries[2].item.loops = 1;
  entries[2].item.volume = 100;
  entries[2].item.scale = 2.0f;
  entries[2].item.speed = 1.25f;
  entries[2].name = WIDE("");
  return entries;
}

TEST(GoldenFileTest, SavedPlaylistIsTheGoldenFileByteForByte) {
  TempDir dir;
  const std::string path = dir.File("saved.vorn");
  {
    StorePtr store = NewStore();
    for (GoldenEntry& entry : GoldenEntries()) {
      entry.item.fileName = entry.name.data();
      ASSERT_EQ(store->AddItem(&entry.item, -1), S_OK);
    }
    ASSERT_EQ(store->Save(Wide(path).c_str(), 0), S_OK);
  }
  const std::string golden = ReadBytes(kGoldenFile);
  ASSERT_FALSE(golden.empty());
  const std::string saved = ReadBytes(path);
  ASSERT_EQ(saved.size(), golden.size());
  for (std::size_t i = 0; i < golden.size(); ++i)
    ASSERT_EQ(saved[i], golden[i]) << "first difference at byte " << i;
  EXPECT_EQ(VornStoreObjectCount(), 0);
}

TEST(GoldenFileTest, GoldenFileLoadsIntoTheSameEntries) {
  // Loaded from a copy in a temporary folder, where every platform layer
  // (the Windows one under Wine too) opens files by the same kind of path.
  TempDir dir;
  const std::string path = dir.File("golden.vorn");
  WriteBytes(path, ReadBytes(kGoldenFile));
  {
    StorePtr store = NewStore();
    ASSERT_EQ(store->Load(Wide(path).c_str()), S_OK);
    const std::vector<GoldenEntry> expected = GoldenEntries();
    ASSERT_EQ(CountOf(*store), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const testing::Current current = GetCurrent(*store);
      ASSERT_EQ(current.result, S_OK) << i;
      EXPECT_TRUE(SameRecord(current.item, expected[i].item)) << i;
      EXPECT_TRUE(current.name == expected[i].name) << i;
      EXPECT_EQ(store->MoveNext(), S_OK);
    }
    EXPECT_EQ(GetCurrent(*store).result, E_BOUNDS);
  }
  EXPECT_EQ(VornStoreObjectCount(), 0);
}

}  // namespace
}  // namespace trelmox
