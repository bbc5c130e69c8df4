// Registration of our store with COM, by regsvr32:
//   Software\Classes\CLSID\{class id}                  (default) description
//     InprocServer32                                   (default) path of this DLL
//                                                      ThreadingModel "Both"
// "Both" because the tool calls from the multithreaded apartment and our
// interface has no proxy: a class registered for single-threaded apartments
// only could not be created there.
//
// The entries go machine-wide under HKEY_LOCAL_MACHINE when the process may
// write there, otherwise per user under HKEY_CURRENT_USER. Windows reads both
// (the per-user entry first); some COM implementations read only the former.

#include <windows.h>
#include <objbase.h>
#include <olectl.h>

#include <memory>
#include <string>
#include <type_traits>

#include "playlist/component_boundary.h"
#include "playlist/playlist_ids.h"

namespace {

constexpr wchar_t kDescription[] = L"Trelmox playlist store";
constexpr wchar_t kThreadingModel[] = L"Both";
// The longest path the system's wide file functions accept.
constexpr DWORD kMaxModulePath = 32768;

struct CloseKey {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, CloseKey>;

// "Software\Classes\CLSID\{...}" for our class.
bool ClassKeyPath(std::wstring* path) {
  wchar_t text[40];
  if (StringFromGUID2(trelmox::CLSID_PlaylistStore, text, 40) == 0) return false;
  *path = std::wstring(L"Software\\Classes\\CLSID\\") + text;
  return true;
}

// The full path of this DLL (not of the program that loaded it), however
// long.
bool ModulePath(std::wstring* path) {
  HMODULE module = nullptr;
  // Any address inside the DLL names it; the reference count stays as it is.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&ModulePath), &module)) {
    return false;
  }
  path->resize(kMaxModulePath);
  const DWORD length = GetModuleFileNameW(module, path->data(), kMaxModulePath);
  // A path that fills the buffer was cut short.
  if (length == 0 || length == kMaxModulePath) return false;
  path->resize(length);
  return true;
}

LSTATUS CreateKey(HKEY parent, const wchar_t* name, Key* key) {
  HKEY created = nullptr;
  const LSTATUS status = RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_WRITE, nullptr, &created, nullptr);
  if (status == ERROR_SUCCESS) key->reset(created);
  return status;
}

LSTATUS SetString(HKEY key, const wchar_t* name, const std::wstring& value) {
  const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        bytes);
}

LSTATUS WriteEntries(HKEY root, const std::wstring& class_key, const std::wstring& module_path) {
  Key class_entry;
  Key server_entry;
  LSTATUS status = CreateKey(root, class_key.c_str(), &class_entry);
  if (status == ERROR_SUCCESS) status = SetString(class_entry.get(), nullptr, kDescription);
  if (status == ERROR_SUCCESS) {
    status = CreateKey(class_entry.get(), L"InprocServer32", &server_entry);
  }
  if (status == ERROR_SUCCESS) status = SetString(server_entry.get(), nullptr, module_path);
  if (status == ERROR_SUCCESS) {
    status = SetString(server_entry.get(), L"ThreadingModel", kThreadingModel);
  }
  return status;
}

// Removes the class key with everything below it; a key that is not there
// counts as removed.
LSTATUS RemoveEntries(HKEY root, const std::wstring& class_key) {
  const LSTATUS status = RegDeleteTreeW(root, class_key.c_str());
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

}  // namespace

STDAPI DllRegisterServer() {
  return trelmox::Guarded([]() -> HRESULT {
    std::wstring class_key;
    std::wstring module_path;
    if (!ClassKeyPath(&class_key) || !ModulePath(&module_path)) return SELFREG_E_CLASS;

    if (WriteEntries(HKEY_LOCAL_MACHINE, class_key, module_path) == ERROR_SUCCESS) {
      // An older per-user entry would be found first and shadow this one.
      RemoveEntries(HKEY_CURRENT_USER, class_key);
      return S_OK;
    }
    // Whatever part of the machine-wide entry was written goes again.
    RemoveEntries(HKEY_LOCAL_MACHINE, class_key);

    const LSTATUS status = WriteEntries(HKEY_CURRENT_USER, class_key, module_path);
    if (status == ERROR_SUCCESS) return S_OK;
    RemoveEntries(HKEY_CURRENT_USER, class_key);
    return HRESULT_FROM_WIN32(static_cast<unsigned long>(status));
  });
}

STDAPI DllUnregisterServer() {
  return trelmox::Guarded([]() -> HRESULT {
    std::wstring class_key;
    if (!ClassKeyPath(&class_key)) return SELFREG_E_CLASS;
    const LSTATUS machine = RemoveEntries(HKEY_LOCAL_MACHINE, class_key);
    const LSTATUS user = RemoveEntries(HKEY_CURRENT_USER, class_key);
    const LSTATUS status = machine != ERROR_SUCCESS ? machine : user;
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<unsigned long>(status));
  });
}
