// The class object of our store and the entry points COM looks up in an
// in-process server: the class object and the question whether the DLL may
// be unloaded.

#include <windows.h>
#include <objbase.h>
#include <unknwn.h>

#include <atomic>

#include "playlist/playlist_ids.h"
#include "playlist/vorn_store.h"

namespace {

// References that keep the module loaded: the class object's and those
// IClassFactory::LockServer takes.
constinit std::atomic<long> g_locks{0};

void LockModule(bool lock) { g_locks.fetch_add(lock ? 1 : -1, std::memory_order_relaxed); }

// Lives as long as the module; its references are module locks instead of a
// count of its own.
class StoreClassFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

  // The counts mean nothing to a static object; 2 and 1 are what callers
  // of such objects conventionally get.
  ULONG STDMETHODCALLTYPE AddRef() override {
    LockModule(true);
    return 2;
  }

  ULONG STDMETHODCALLTYPE Release() override {
    LockModule(false);
    return 1;
  }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return trelmox::CreateVornStore(iid, object);
  }

  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    LockModule(lock != FALSE);
    return S_OK;
  }
};

constinit StoreClassFactory g_factory;

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (clsid != trelmox::CLSID_PlaylistStore) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(iid, object);
}

// Idle while no lock is held and no store object is alive.
STDAPI DllCanUnloadNow() {
  const bool idle =
      g_locks.load(std::memory_order_relaxed) == 0 && trelmox::VornStoreObjectCount() == 0;
  return idle ? S_OK : S_FALSE;
}
