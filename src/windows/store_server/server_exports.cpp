// The entry points COM looks up in an in-process server: the class object
// and the question whether the DLL may be unloaded.

#include <windows.h>
#include <objbase.h>

#include "windows/store_server/class_factory.h"
#include "windows/store_server/server_module.h"
#include "playlist/playlist_ids.h"

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (clsid != trelmox::CLSID_PlaylistStore) return CLASS_E_CLASSNOTAVAILABLE;
  return trelmox::server::GetStoreClassFactory(iid, object);
}

STDAPI DllCanUnloadNow() { return trelmox::server::ModuleIdle() ? S_OK : S_FALSE; }
