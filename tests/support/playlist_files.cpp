/*
 * Saves and loads playlists through a store made by CreateVornStore, copying between TestEntry
 * values and PlaylistItem records field by field. Saving fills each record's reserved bytes with
 * the entry's reservedFill, adds each record and then saves once. Loading walks the store with
 * GetCurrentItem and MoveNext, folding each record's reserved bytes back into one value.
 */
#include "support/playlist_files.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/codepage.h"
#include "playlist/playlist_store.h"
#include "playlist/vorn_store.h"
#include "support/wide_path.h"

namespace trelmox::testing {

namespace {

// Holds one reference to the store, released on destruction. The pointer stays null if creation
// fails.
struct Store {
  IPlaylistStore* store = nullptr;
  Store() {
    void* object = nullptr;
    EXPECT_EQ(CreateVornStore(IID_IPlaylistStore, &object), S_OK);
    store = static_cast<IPlaylistStore*>(object);
  }
  ~Store() {
    if (store) store->Release();
  }
};

// The reserved byte ranges of the record, all but the pointer slot.
void ForEachReservedByte(PlaylistItem& item, auto&& visit) {
  for (auto& b : item.reserved0) visit(b);
  for (auto& b : item.reserved72) visit(b);
  for (auto& b : item.reserved92) visit(b);
}

}  // namespace

void SavePlaylist(const std::string& path, const std::vector<TestEntry>& entries) {
  Store s;
  ASSERT_NE(s.store, nullptr);
  for (const TestEntry& e : entries) {
    PlaylistItem item;
    // Zeroes every field not set below, the pointer slot included.
    std::memset(&item, 0, sizeof item);
    ForEachReservedByte(item, [&](std::uint8_t& b) { b = e.reservedFill; });
    // fileName points into name, which lives until the end of this iteration, past AddItem.
    WideString name = Wide(e.name);
    item.fileName = name.data();
    item.loops = e.loops;
    item.volume = e.volume;
    item.scale = e.scale;
    item.speed = e.speed;
    item.screenRelative = e.screenRelative;
    item.keepAspect = e.keepAspect;
    item.bounce = e.bounce;
    item.monitorStyle = e.monitorStyle;
    ASSERT_EQ(s.store->AddItem(&item, -1), S_OK);
  }
  // An ASSERT in a void function returns from it, so entries after a failed AddItem are not added.
  ASSERT_EQ(s.store->Save(Wide(path).c_str(), 0), S_OK);
}

std::vector<TestEntry> LoadPlaylist(const std::string& path) {
  std::vector<TestEntry> entries;
  Store s;
  // Creation has already failed the test; an empty list is returned.
  if (s.store == nullptr) return entries;
  EXPECT_EQ(s.store->Load(Wide(path).c_str()), S_OK) << path;
  std::uint32_t count = 0;
  EXPECT_EQ(s.store->GetCount(&count), S_OK);
  for (std::uint32_t i = 0; i < count; ++i) {
    PlaylistItem item;
    std::memset(&item, 0, sizeof item);
    EXPECT_EQ(s.store->GetCurrentItem(&item), S_OK);
    TestEntry e;
    if (item.fileName != nullptr) {
      EXPECT_TRUE(platform::WideToAnsi(item.fileName, &e.name));
      // The name GetCurrentItem hands out is freed here with CoTaskMemFree.
      CoTaskMemFree(item.fileName);
    }
    e.loops = item.loops;
    e.volume = item.volume;
    e.scale = item.scale;
    e.speed = item.speed;
    e.screenRelative = item.screenRelative;
    e.keepAspect = item.keepAspect;
    e.bounce = item.bounce;
    e.monitorStyle = item.monitorStyle;
    bool first = true;
    // Takes the first reserved byte, and switches to 0xEE once any byte differs: all 0x11 gives
    // 0x11, while one 0x12 among them gives 0xEE.
    ForEachReservedByte(item, [&](std::uint8_t& b) {
      if (first) e.reservedFill = b;
      else if (b != e.reservedFill) e.reservedFill = 0xEE;
      first = false;
    });
    entries.push_back(e);
    EXPECT_TRUE(SUCCEEDED(s.store->MoveNext()));
  }
  return entries;
}

}  // namespace trelmox::testing
