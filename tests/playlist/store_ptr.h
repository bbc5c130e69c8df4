#pragma once
// One store instance for a test, released at the end.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/com.h"
#include "playlist/playlist_damage.h"
#include "playlist/playlist_store.h"
#include "playlist/vorn_store.h"

namespace trelmox::testing {

struct ReleaseStore {
  void operator()(IPlaylistStore* store) const { store->Release(); }
};
using StorePtr = std::unique_ptr<IPlaylistStore, ReleaseStore>;

inline StorePtr NewStore() {
  void* object = nullptr;
  EXPECT_EQ(CreateVornStore(IID_IPlaylistStore, &object), S_OK);
  return StorePtr(static_cast<IPlaylistStore*>(object));
}

struct ReleaseWalk {
  void operator()(IPlaylistWalk* walk) const { walk->Release(); }
};
using WalkPtr = std::unique_ptr<IPlaylistWalk, ReleaseWalk>;

// The store's walk interface, which our store always offers.
inline WalkPtr WalkOf(IPlaylistStore& store) {
  void* object = nullptr;
  EXPECT_EQ(store.QueryInterface(IID_IPlaylistWalk, &object), S_OK);
  return WalkPtr(static_cast<IPlaylistWalk*>(object));
}

struct ReleaseDamage {
  void operator()(IPlaylistDamage* damage) const { damage->Release(); }
};
using DamagePtr = std::unique_ptr<IPlaylistDamage, ReleaseDamage>;

// The store's damage interface, which our store always offers.
inline DamagePtr DamageOf(IPlaylistStore& store) {
  void* object = nullptr;
  EXPECT_EQ(store.QueryInterface(IID_IPlaylistDamage, &object), S_OK);
  return DamagePtr(static_cast<IPlaylistDamage*>(object));
}

inline std::uint32_t CountOf(IPlaylistStore& store) {
  std::uint32_t count = 0xDEADBEEF;
  EXPECT_EQ(store.GetCount(&count), S_OK);
  return count;
}

// The current entry's record and name; the name memory is freed here.
struct Current {
  HRESULT result;
  PlaylistItem item;
  WideString name;
};

inline Current GetCurrent(IPlaylistStore& store) {
  Current current{};
  std::memset(&current.item, 0xCC, sizeof current.item);
  current.result = store.GetCurrentItem(&current.item);
  if (SUCCEEDED(current.result) && current.item.fileName != nullptr) {
    current.name = current.item.fileName;
    CoTaskMemFree(current.item.fileName);
    current.item.fileName = nullptr;
  }
  return current;
}

// The file names of every entry from the cursor on, moving it to the end.
inline std::vector<WideString> RemainingNames(IPlaylistStore& store) {
  std::vector<WideString> names;
  for (Current c = GetCurrent(store); c.result == S_OK; c = GetCurrent(store)) {
    names.push_back(c.name);
    EXPECT_EQ(store.MoveNext(), S_OK);
  }
  return names;
}

}  // namespace trelmox::testing
