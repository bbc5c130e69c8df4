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

#include <string>

#include "playlist/component_boundary.h"
#include "playlist/playlist_ids.h"

namespace {

constexpr wchar_t kDescription[] = L"Trelmox playlist store";
constexpr wchar_t kThreadingModel[] = L"Both";
// The longest path the system's wide file functions accept.
constexpr DWORD kMaxModulePath = 32768;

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

// Sets a string value of `key` under `root`; the key is made when missing.
LSTATUS SetString(HKEY root, const std::wstring& key, const wchar_t* name,
                  const std::wstring& value) {
  const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  return RegSetKeyValueW(root, key.c_str(), name, REG_SZ, value.c_str(), bytes);
}

LSTATUS WriteEntries(HKEY root, const std::wstring& class_key, const std::wstring& module_path) {
  const std::wstring server_key = class_key + L"\\InprocServer32";
  LSTATUS status = SetString(root, class_key, nullptr, kDescription);
  if (status == ERROR_SUCCESS) status = SetString(root, server_key, nullptr, module_path);
  if (status == ERROR_SUCCESS) {
    status = SetString(root, server_key, L"ThreadingModel", kThreadingModel);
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
