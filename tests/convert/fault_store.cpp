/*
 * Wraps a real playlist store so that tests can make chosen calls fail, throw, or change the file,
 * and registers that wrapper as the playlist store's creator while a ScopedFaultStore lives. The
 * faults sit in one global StoreFaults that the scope sets and then resets. Every wrapper reads it
 * on each call, so a change also reaches stores already made. A counter rises in each constructor
 * and falls in each destructor, so tests can check that every store was released.
 */
#include "convert/fault_store.h"

#include <fstream>
#include <new>
#include <string>

#include "platform/codepage.h"

#include "playlist/playlist_store.h"
#include "playlist/vorn_store.h"

namespace trelmox::testing {

namespace {

StoreFaults g_faults;

// Reads the sixth byte from the end and writes it back with bit 0x20 flipped, through one stream.
// If the wide path cannot be narrowed, the file is left as it is.
void ChangeInPlace(const WideChar* path) {
  std::string narrow;
  if (!platform::WideToAnsi(path, &narrow)) return;
  std::fstream file(narrow, std::ios::in | std::ios::out | std::ios::binary);
  file.seekg(-6, std::ios::end);
  char byte = 0;
  file.get(byte);
  file.seekp(-6, std::ios::end);
  file.put(static_cast<char>(byte ^ 0x20));
}
int g_live = 0;

class FaultStore final : public IPlaylistStore {
 public:
  explicit FaultStore(IPlaylistStore* inner) : inner_(inner) { ++g_live; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IPlaylistStore) {
      *object = static_cast<IPlaylistStore*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE MoveNext() override {
    return g_faults.moveNext ? g_faults.failWith : inner_->MoveNext();
  }
  HRESULT STDMETHODCALLTYPE NotUsed1() override { return inner_->NotUsed1(); }
  HRESULT STDMETHODCALLTYPE NotUsed2() override { return inner_->NotUsed2(); }
  HRESULT STDMETHODCALLTYPE GetCount(std::uint32_t* count) override {
    return g_faults.getCount ? g_faults.failWith : inner_->GetCount(count);
  }
  HRESULT STDMETHODCALLTYPE AddItem(PlaylistItem* item, std::int32_t position) override {
    // addCalls_ counts every call, so addItemAt 1 lets the first add through and fails the second.
    // The default -1 never matches, since the count starts at 0.
    return addCalls_++ == g_faults.addItemAt ? E_OUTOFMEMORY : inner_->AddItem(item, position);
  }
  HRESULT STDMETHODCALLTYPE NotUsed3() override { return inner_->NotUsed3(); }
  HRESULT STDMETHODCALLTYPE NotUsed4() override { return inner_->NotUsed4(); }
  HRESULT STDMETHODCALLTYPE NotUsed5() override { return inner_->NotUsed5(); }
  HRESULT STDMETHODCALLTYPE NotUsed6() override { return inner_->NotUsed6(); }
  HRESULT STDMETHODCALLTYPE GetCurrentItem(PlaylistItem* item) override {
    // The read counter only advances while outOfMemoryAt is set, and the throw comes before the
    // getCurrentItem fault is checked.
    if (g_faults.outOfMemoryAt >= 0 && itemsRead_++ == g_faults.outOfMemoryAt) {
      throw std::bad_alloc();
    }
    return g_faults.getCurrentItem ? g_faults.failWith : inner_->GetCurrentItem(item);
  }
  HRESULT STDMETHODCALLTYPE Load(const WideChar* path) override {
    // loadOutOfMemory wins over load. The file is changed only after a real load has succeeded.
    if (g_faults.loadOutOfMemory) return E_OUTOFMEMORY;
    if (g_faults.load) return E_FAIL;
    const HRESULT loaded = inner_->Load(path);
    if (SUCCEEDED(loaded) && g_faults.changeAfterLoad) ChangeInPlace(path);
    return loaded;
  }
  HRESULT STDMETHODCALLTYPE Save(const WideChar* path, std::int32_t flags) override {
    return g_faults.save ? E_FAIL : inner_->Save(path, flags);
  }

 private:
  ~FaultStore() {
    inner_->Release();
    --g_live;
  }

  IPlaylistStore* inner_;
  // Starts at 1 for the reference its creator holds.
  ULONG refs_ = 1;
  int itemsRead_ = 0;
  int addCalls_ = 0;
};

HRESULT CreateFaultStore(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Fails before an inner store exists, so no instance is counted.
  if (g_faults.create) return E_OUTOFMEMORY;
  void* inner = nullptr;
  const HRESULT created = CreateVornStore(IID_IPlaylistStore, &inner);
  if (FAILED(created)) return created;
  auto* store = new FaultStore(static_cast<IPlaylistStore*>(inner));
  const HRESULT queried = store->QueryInterface(iid, object);
  // Drops the creator's reference after the query. On success the caller holds the only reference;
  // on a failed query the wrapper is deleted at once, releasing the inner store.
  store->Release();
  return queried;
}

}  // namespace

// Keeps the creator that was registered before, so the destructor can put it back.
ScopedFaultStore::ScopedFaultStore(const StoreFaults& faults)
    : previous_(CoRegisterClassCreator(CLSID_PlaylistStore, CreateFaultStore)) {
  g_faults = faults;
}

ScopedFaultStore::~ScopedFaultStore() {
  // Restores that creator and clears the faults, so the next test starts with none.
  CoRegisterClassCreator(CLSID_PlaylistStore, previous_);
  g_faults = StoreFaults{};
}

int ScopedFaultStore::LiveInstances() { return g_live; }

}  // namespace trelmox::testing
