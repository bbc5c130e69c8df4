#pragma once
// Release on every path, made structural: the COM apartment of one
// conversion and the one store instance it owns.

#include <memory>

#include "platform/com.h"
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

// Releases an interface of the store on every path.
struct ReleaseInterface {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <typename Interface>
using InterfacePtr = std::unique_ptr<Interface, ReleaseInterface>;
using StorePtr = InterfacePtr<IPlaylistStore>;

// One of the store's optional interfaces (`iid`, playlist_store.h); null for
// a store without it, which the caller then does without.
template <typename Interface>
InterfacePtr<Interface> InterfaceOf(IPlaylistStore& store, const IID& iid) {
  void* object = nullptr;
  if (FAILED(store.QueryInterface(iid, &object)) || object == nullptr) return nullptr;
  return InterfacePtr<Interface>(static_cast<Interface*>(object));
}

// A name handed out by GetCurrentItem, freed with CoTaskMemFree.
struct FreeTaskMemory {
  void operator()(void* memory) const { CoTaskMemFree(memory); }
};
using TaskString = std::unique_ptr<WideChar, FreeTaskMemory>;

}  // namespace trelmox
