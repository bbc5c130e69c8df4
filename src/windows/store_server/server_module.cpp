#include "windows/store_server/server_module.h"

#include <atomic>

#include "playlist/vorn_store.h"

namespace trelmox::server {
namespace {

constinit std::atomic<long> g_locks{0};

}  // namespace

void LockModule() { g_locks.fetch_add(1, std::memory_order_relaxed); }

void UnlockModule() { g_locks.fetch_sub(1, std::memory_order_relaxed); }

bool ModuleIdle() {
  return g_locks.load(std::memory_order_relaxed) == 0 && VornStoreObjectCount() == 0;
}

HMODULE ThisModule() {
  HMODULE module = nullptr;
  // Any address inside the DLL names it; the reference count stays as it is.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

}  // namespace trelmox::server
