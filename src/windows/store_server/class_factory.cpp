#include "windows/store_server/class_factory.h"

#include <unknwn.h>

#include "windows/store_server/server_module.h"
#include "playlist/vorn_store.h"

namespace trelmox::server {
namespace {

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
    LockModule();
    return 2;
  }

  ULONG STDMETHODCALLTYPE Release() override {
    UnlockModule();
    return 1;
  }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return CreateVornStore(iid, object);
  }

  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      LockModule();
    } else {
      UnlockModule();
    }
    return S_OK;
  }
};

constinit StoreClassFactory g_factory;

}  // namespace

HRESULT GetStoreClassFactory(REFIID iid, void** object) {
  return g_factory.QueryInterface(iid, object);
}

}  // namespace trelmox::server
