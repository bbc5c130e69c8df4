#pragma once
// A small COM runtime for POSIX builds: the types, result codes and calls the
// conversions and the playlist store use, with the names Windows gives them.
// Classes are created from an in-process registration table instead of the
// system registry.

#include <cstddef>
#include <cstdint>

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;

#define STDMETHODCALLTYPE

inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }
inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_BOUNDS = static_cast<HRESULT>(0x8000000Bu);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
  bool operator==(const GUID&) const = default;
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;

 protected:
  ~IUnknown() = default;  // objects die through Release, never through delete
};

// The one apartment and the one context the tool asks for, with the values
// Windows gives them. Every class here is in-process and free-threaded, so
// neither is ever told apart from another.
inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD CLSCTX_ALL = 0x17;

// Initialises COM for the calling thread: S_OK the first time, S_FALSE when
// already initialised (each success needs its CoUninitialize).
HRESULT CoInitializeEx(void* reserved, DWORD coinit);
// Undoes one successful CoInitializeEx.
void CoUninitialize();

// Creates an instance of a registered class and asks it for `iid`; `clsctx`
// is not looked at. REGDB_E_CLASSNOTREG when the class is not in the table, CO_E_NOTINITIALIZED
// when the thread has not initialised COM, CLASS_E_NOAGGREGATION when `outer`
// is given. `*object` is null on every failure.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID iid, void** object);

// The task allocator: memory that one side allocates and the other frees.
void* CoTaskMemAlloc(std::size_t size);
void CoTaskMemFree(void* memory);

// The in-process registration table that stands in for the registry.
// A class's creator makes a new instance and queries it for `iid`.
using ClassCreator = HRESULT (*)(REFIID iid, void** object);
// Registers `creator` under `clsid`, replacing any earlier one; returns the
// creator it replaced (null if none), so that tests can put it back.
ClassCreator CoRegisterClassCreator(REFCLSID clsid, ClassCreator creator);
