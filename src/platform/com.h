#pragma once
// The COM surface the conversions use. On Windows this is the system's own;
// elsewhere com_posix.h provides the same names with an in-process class table.

#ifdef _WIN32
#include <objbase.h>
// Not every SDK's headers define this one (MinGW's do not).
#ifndef E_BOUNDS
#define E_BOUNDS static_cast<HRESULT>(0x8000000Bu)
#endif
#else
#include "platform/com_posix.h"
#endif

#include <cstdint>

namespace trelmox::platform {

// Result codes that carry a system error number in their low 16 bits begin
// with these bits: on Windows as HRESULT_FROM_WIN32 makes them (facility 7);
// on POSIX the same shape with the customer bit set, so that an errno can
// never be taken for a Windows code.
#ifdef _WIN32
inline constexpr std::uint32_t kSystemResultBase = 0x80070000u;
#else
inline constexpr std::uint32_t kSystemResultBase = 0xA0070000u;
#endif

// Makes CoCreateInstance(clsid, ...) create its instances through `creator`
// (which makes one and asks it for `iid`). POSIX: an entry in the in-process
// class table. Windows: nothing; the system finds an in-process server by
// its registration or the program's manifest.
#ifdef _WIN32
inline void RegisterInProcessClass(REFCLSID, HRESULT (*)(REFIID iid, void** object)) {}
#else
inline void RegisterInProcessClass(REFCLSID clsid, ClassCreator creator) {
  CoRegisterClassCreator(clsid, creator);
}
#endif

}  // namespace trelmox::platform
