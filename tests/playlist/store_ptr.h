#pragma once
// One store instance for a test, released at the end.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "convert/com_scope.h"
#include "platform/com.h"
#include "playlist/playlist_store.h"
#include "playlist/vorn_store.h"

namespace trelmox::testing {

using WalkPtr = InterfacePtr<IPlaylistWalk>;
using StreamPtr = InterfacePtr<IPlaylistStream>;
using DamagePtr = InterfacePtr<IPlaylistDamage>;

inline StorePtr NewStore() {
  void* object = nullptr;
  EXPECT_EQ(CreateVornStore(IID_IPlaylistStore, &object), S_OK);
  return StorePtr(static_cast<IPlaylistStore*>(object));
}

// One of the interfaces our store always offers besides IPlaylistStore.
template <typename Interface>
InterfacePtr<Interface> Offered(IPlaylistStore& store, const IID& iid) {
  InterfacePtr<Interface> object = InterfaceOf<Interface>(store, iid);
  EXPECT_NE(object, nullptr);
  return object;
}
inline WalkPtr WalkOf(IPlaylistStore& store) {
  return Offered<IPlaylistWalk>(store, IID_IPlaylistWalk);
}
inline StreamPtr StreamOf(IPlaylistStore& store) {
  return Offered<IPlaylistStream>(store, IID_IPlaylistStream);
}
inline DamagePtr DamageOf(IPlaylistStore& store) {
  return Offered<IPlaylistDamage>(store, IID_IPlaylistDamage);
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
