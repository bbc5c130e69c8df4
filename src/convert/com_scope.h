#pragma once
// Release on every path, made structural: the COM apartment of one
// conversion and the one store instance it owns.

#include <memory>

#include "platform/com.h"
#include "platform/program_conventions.h"
#include "playlist/playlist_store.h"

namespace trelmox {

// Enters the multithreaded apartment; leaves it on destruction exactly when
// entering succeeded.
class ComApartment {
 public:
  ComApartment() : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~ComApartment() {
    if (initialized_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialized_;
};

struct ReleaseStore {
  void operator()(IPlaylistStore* store) const { store->Release(); }
};
using StorePtr = std::unique_ptr<IPlaylistStore, ReleaseStore>;

// Why no store could be created, in words. A program that creates our store
// from its DLL beside it names that DLL.
inline constexpr const char* kStoreMissing =
    platform::kComponentsBesideProgram && kOurStoreClass
        ? "the playlist component cannot be created: trelmox-store.dll must be in the folder of "
          "trelmox.exe"
        : "the playlist component cannot be created";

// Creates one playlist store instance; null when the class cannot be created.
inline StorePtr CreatePlaylistStore() {
  void* object = nullptr;
  if (FAILED(CoCreateInstance(CLSID_PlaylistStore, nullptr, CLSCTX_ALL, IID_IPlaylistStore,
                              &object)) ||
      object == nullptr) {
    return nullptr;
  }
  return StorePtr(static_cast<IPlaylistStore*>(object));
}

struct ReleaseStream {
  void operator()(IPlaylistStream* stream) const { stream->Release(); }
};
using StreamPtr = std::unique_ptr<IPlaylistStream, ReleaseStream>;

// The store's stream interface (playlist_store.h); null for a store without
// it, which then loads and saves by path.
inline StreamPtr StreamOf(IPlaylistStore& store) {
  void* object = nullptr;
  if (FAILED(store.QueryInterface(IID_IPlaylistStream, &object)) || object == nullptr) {
    return nullptr;
  }
  return StreamPtr(static_cast<IPlaylistStream*>(object));
}

// A name handed out by GetCurrentItem, freed with CoTaskMemFree.
struct FreeTaskMemory {
  void operator()(void* memory) const { CoTaskMemFree(memory); }
};
using TaskString = std::unique_ptr<WideChar, FreeTaskMemory>;

}  // namespace trelmox
