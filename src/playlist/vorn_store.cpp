#include "playlist/vorn_store.h"

#include <atomic>
#include <memory>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "platform/codepage.h"
#include "platform/mutex.h"
#include "playlist/component_boundary.h"
#include "playlist/entry_blocks.h"
#include "playlist/playlist_store.h"
#include "playlist/vorn_writer.h"
#include "playlist/vorn_format.h"
#include "playlist/vorn_reader.h"

namespace trelmox {
namespace {

// The module's only state: how many stores are alive, so that a server
// knows when it may be unloaded.
constinit std::atomic<long> g_liveStores{0};

// Registered as usable from any apartment, an instance may be called from
// several threads at once; one lock per instance keeps each call whole.
class VornStore final : public IPlaylistStore,
                        public IPlaylistDamage,
                        public IPlaylistWalk,
                        public IPlaylistStream {
 public:
  VornStore() { g_liveStores.fetch_add(1, std::memory_order_relaxed); }
  VornStore(const VornStore&) = delete;
  VornStore& operator=(const VornStore&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IPlaylistStore) {
      *object = static_cast<IPlaylistStore*>(this);
    } else if (iid == IID_IPlaylistDamage) {
      *object = static_cast<IPlaylistDamage*>(this);
    } else if (iid == IID_IPlaylistWalk) {
      *object = static_cast<IPlaylistWalk*>(this);
    } else if (iid == IID_IPlaylistStream) {
      *object = static_cast<IPlaylistStream*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }

  ULONG STDMETHODCALLTYPE AddRef() override {
    return references_.fetch_add(1, std::memory_order_relaxed) + 1;
  }

  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  // S_OK when the cursor moved (onto the next entry, or from the last entry
  // to the end); S_FALSE when it was already past the last entry.
  HRESULT STDMETHODCALLTYPE MoveNext() override {
    return Guarded([&]() -> HRESULT {
      const std::lock_guard<platform::Mutex> hold(lock_);
      if (reader_) return Walked(reader_->MoveNext());
      return entries_.MoveNext() ? S_OK : S_FALSE;
    });
  }

  HRESULT STDMETHODCALLTYPE NotUsed1() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NotUsed2() override { return E_NOTIMPL; }

  // GetCount and GetDamagePlace, like the methods of IUnknown, allocate
  // nothing and need no guard.
  HRESULT STDMETHODCALLTYPE GetCount(std::uint32_t* count) override {
    if (count == nullptr) return E_POINTER;
    const std::lock_guard<platform::Mutex> hold(lock_);
    *count = save_.active() ? save_.count() : reader_ ? reader_->count() : entries_.count();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE AddItem(PlaylistItem* item, std::int32_t position) override {
    return Guarded([&]() -> HRESULT {
      if (item == nullptr || item->fileName == nullptr) return E_POINTER;
      const std::lock_guard<platform::Mutex> hold(lock_);
      const WideStringView name(item->fileName, platform::WideLength(item->fileName));
      if (const HRESULT read = ReadWholeFile(); FAILED(read)) return read;
      const std::uint32_t count = save_.active() ? save_.count() : entries_.count();
      const auto at = position == -1 ? count : static_cast<std::uint32_t>(position);
      // A save takes entries only at its end.
      if (position < -1 || at > count || (save_.active() && at != count)) return E_INVALIDARG;
      if (save_.active()) return save_.Add(*item, name);
      std::size_t size = 0;
      if (!vorn::EntrySizeFor(name.size(), &size)) return E_INVALIDARG;
      std::uint8_t* entry = entries_.Insert(at, size);
      if (entry == nullptr) return E_OUTOFMEMORY;
      vorn::EncodeEntry(*item, name, entry);
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE NotUsed3() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NotUsed4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NotUsed5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NotUsed6() override { return E_NOTIMPL; }

  // Past the last entry: E_BOUNDS, and `*item` is left as it was.
  HRESULT STDMETHODCALLTYPE GetCurrentItem(PlaylistItem* item) override {
    return Guarded([&]() -> HRESULT {
      if (item == nullptr) return E_POINTER;
      const std::lock_guard<platform::Mutex> hold(lock_);
      std::uint32_t units = 0;
      if (const HRESULT sized = Take(nullptr, 0, item, &units, false); sized != S_FALSE) {
        return sized;
      }
      // (A name longer than memory can count fits only a 32-bit build's
      // files over 4 GiB.)
      if (std::uint64_t{units} + 1 > std::numeric_limits<std::size_t>::max() / sizeof(WideChar)) {
        return E_OUTOFMEMORY;
      }
      const std::size_t bytes = (std::size_t{units} + 1) * sizeof(WideChar);
      auto* name = static_cast<WideChar*>(CoTaskMemAlloc(bytes));
      if (name == nullptr) return E_OUTOFMEMORY;
      const HRESULT taken = Take(name, std::uint64_t{units} + 1, item, &units, false);
      if (FAILED(taken)) CoTaskMemFree(name);
      return taken;
    });
  }

  // All or nothing: on failure the playlist and the cursor stay as they were.
  // The file is checked whole here, and held against writers until the
  // playlist is read in full or the store goes.
  HRESULT STDMETHODCALLTYPE Load(const WideChar* path) override {
    if (path == nullptr) return E_POINTER;
    return LoadWith([&](VornReader& reader) { return reader.Open(WideString(path)); });
  }

  HRESULT STDMETHODCALLTYPE LoadFrom(IPlaylistSource* source, std::uint32_t flags) override {
    if (source == nullptr) return E_POINTER;
    if (flags != kLoadCheckFirst && flags != kLoadCheckOnWalk) return E_INVALIDARG;
    return LoadWith([&](VornReader& reader) { return reader.Open(source, flags); });
  }

  HRESULT STDMETHODCALLTYPE BeginSave(IPlaylistSink* sink) override {
    return Guarded([&]() -> HRESULT {
      const std::lock_guard<platform::Mutex> hold(lock_);
      if (save_.active()) return E_UNEXPECTED;
      if (const HRESULT read = ReadWholeFile(); FAILED(read)) return read;
      if (const HRESULT begun = save_.Begin(sink, entries_); FAILED(begun)) {
        save_.End();
        return begun;
      }
      entries_ = EntryBlocks();  // in the sink now
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE EndSave() override {
    const std::lock_guard<platform::Mutex> hold(lock_);
    if (!save_.active()) return E_UNEXPECTED;
    return save_.End();
  }

  HRESULT STDMETHODCALLTYPE Restart() override {
    return Guarded([&]() -> HRESULT {
      const std::lock_guard<platform::Mutex> hold(lock_);
      if (reader_) return reader_->Restart();
      entries_.Seek(0);
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE TakeNext(WideChar* name, std::uint32_t capacity, PlaylistItem* item,
                                     std::uint32_t* nameUnits) override {
    return Guarded([&]() -> HRESULT {
      if (name == nullptr || item == nullptr || nameUnits == nullptr) return E_POINTER;
      const std::lock_guard<platform::Mutex> hold(lock_);
      return Take(name, capacity, item, nameUnits, true);
    });
  }

  HRESULT STDMETHODCALLTYPE GetDamagePlace(std::uint32_t* entriesWhole,
                                           std::uint32_t* count) override {
    if (entriesWhole == nullptr || count == nullptr) return E_POINTER;
    const std::lock_guard<platform::Mutex> hold(lock_);
    if (!damage_.found) return S_FALSE;
    *entriesWhole = damage_.entriesWhole;
    *count = damage_.count;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Save(const WideChar* path, std::int32_t flags) override {
    return Guarded([&]() -> HRESULT {
      if (path == nullptr) return E_POINTER;
      if (flags != 0) return E_INVALIDARG;
      const std::lock_guard<platform::Mutex> hold(lock_);
      if (save_.active()) return E_UNEXPECTED;
      if (const HRESULT read = ReadWholeFile(); FAILED(read)) return read;
      return WriteVornFile(WideString(path), entries_);
    });
  }

 private:
  // TakeNext, the cursor moved on only when `move`; the entry is read from
  // the loaded file while the walk has not handed it out yet. Called with
  // lock_ held.
  HRESULT Take(WideChar* name, std::uint64_t capacity, PlaylistItem* item, std::uint32_t* units,
               bool move) {
    if (reader_ && !reader_->taken()) {
      const HRESULT taken = Walked(reader_->TakeCurrent(name, capacity, item, units));
      if (taken != S_OK || !move) return taken;
      return reader_->MoveNext();  // the entry was whole: nothing left to fail on
    }
    if (const HRESULT read = ReadWholeFile(); FAILED(read)) return read;
    const std::uint8_t* entry = entries_.Current();
    if (entry == nullptr) return E_BOUNDS;
    *units = vorn::StoredNameLength(entry);
    if (*units >= capacity) return S_FALSE;
    vorn::DecodeEntry(entry, name, item);
    if (move) entries_.MoveNext();
    return S_OK;
  }

  // Load's steps around `open`, which opens `reader` one way or another.
  template <typename Open>
  HRESULT LoadWith(Open open) {
    return Guarded([&]() -> HRESULT {
      const std::lock_guard<platform::Mutex> hold(lock_);
      if (save_.active()) return E_UNEXPECTED;
      std::unique_ptr<VornReader> reader(new (std::nothrow) VornReader);
      if (!reader) return E_OUTOFMEMORY;
      const HRESULT result = open(*reader);
      damage_ = FAILED(result) ? reader->damage() : VornReader::Damage{};
      if (FAILED(result)) return result;
      reader_ = std::move(reader);
      entries_ = EntryBlocks();
      return S_OK;
    });
  }

  // The result of a step of the walk: a walk checked on the way may find the
  // file damaged, which GetDamagePlace then tells as after a Load.
  HRESULT Walked(HRESULT result) {
    if (FAILED(result)) damage_ = reader_->damage();
    return result;
  }

  // Whatever does not walk a loaded file once from front to back works on
  // the whole playlist in memory: read it in, once. Called with lock_ held.
  HRESULT ReadWholeFile() {
    if (!reader_) return S_OK;
    EntryBlocks loaded;
    if (const HRESULT result = Walked(reader_->ReadAll(&loaded)); FAILED(result)) return result;
    entries_ = std::move(loaded);
    reader_.reset();
    return S_OK;
  }

  ~VornStore() { g_liveStores.fetch_sub(1, std::memory_order_relaxed); }

  std::atomic<ULONG> references_{1};
  platform::Mutex lock_;
  // The loaded file while it is walked, or (null) the playlist in entries_;
  // both guarded by lock_.
  std::unique_ptr<VornReader> reader_;
  EntryBlocks entries_;
  // A save into a caller's sink, while one lasts.
  StreamingSave save_;
  // Where the last Load's file, or the walk of it, found damage, if it did.
  VornReader::Damage damage_;
};

}  // namespace

HRESULT CreateVornStore(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  VornStore* store = new (std::nothrow) VornStore;
  if (store == nullptr) return E_OUTOFMEMORY;
  // The store's own reference goes once the caller holds one (or none).
  const HRESULT result = store->QueryInterface(iid, object);
  store->Release();
  return result;
}

void RegisterVornStore() {
  platform::RegisterInProcessClass(CLSID_PlaylistStore, &CreateVornStore);
}

long VornStoreObjectCount() { return g_liveStores.load(std::memory_order_relaxed); }

}  // namespace trelmox
