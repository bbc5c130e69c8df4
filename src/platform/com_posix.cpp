// The COM calls for POSIX builds, over a per-thread initialisation count.

#include "platform/com_posix.h"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace {

// The successful CoInitializeEx calls of the calling thread not yet
// balanced by CoUninitialize.
thread_local int t_initialized = 0;

// A handful of classes at most are ever registered (the playlist store and
// test doubles), so a fixed table with a lock is enough and needs no
// constructor at start-up.
constexpr int kMaxClasses = 16;

struct ClassEntry {
  CLSID clsid;
  ClassCreator creator;  // null marks a free slot
};

constinit std::mutex g_classesLock;
constinit ClassEntry g_classes[kMaxClasses] = {};

ClassEntry* FindEntry(REFCLSID clsid) {
  for (ClassEntry& entry : g_classes) {
    if (entry.creator != nullptr && entry.clsid == clsid) return &entry;
  }
  return nullptr;
}

ClassCreator LookUpCreator(REFCLSID clsid) {
  std::lock_guard<std::mutex> guard(g_classesLock);
  const ClassEntry* entry = FindEntry(clsid);
  return entry != nullptr ? entry->creator : nullptr;
}

}  // namespace

HRESULT CoInitializeEx(void* /*reserved*/, DWORD /*coinit*/) {
  return t_initialized++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  // An unbalanced call has nothing to undo.
  if (t_initialized > 0) --t_initialized;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD /*clsctx*/, REFIID iid,
                         void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (t_initialized == 0) return CO_E_NOTINITIALIZED;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  const ClassCreator creator = LookUpCreator(clsid);
  if (creator == nullptr) return REGDB_E_CLASSNOTREG;
  // The creator runs outside the lock, so that it may itself create objects.
  const HRESULT result = creator(iid, object);
  if (FAILED(result)) *object = nullptr;
  return result;
}

void* CoTaskMemAlloc(std::size_t size) { return std::malloc(size); }

void CoTaskMemFree(void* memory) { std::free(memory); }

ClassCreator CoRegisterClassCreator(REFCLSID clsid, ClassCreator creator) {
  std::lock_guard<std::mutex> guard(g_classesLock);
  // A null creator frees the class's slot, or takes none.
  if (ClassEntry* entry = FindEntry(clsid)) return std::exchange(entry->creator, creator);
  // A full table leaves the class unregistered; creating it then reports
  // REGDB_E_CLASSNOTREG, as for any class the system does not know.
  for (ClassEntry& entry : g_classes) {
    if (entry.creator == nullptr) {
      entry = ClassEntry{clsid, creator};
      break;
    }
  }
  return nullptr;
}
