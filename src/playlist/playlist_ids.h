#pragma once
// The class and interface identifiers of the playlist component, defined in
// this one place. A build against another component that offers the same
// interface replaces them with the CMake cache variables TRELMOX_CLSID and
// TRELMOX_IID (cmake/trelmox_ids.cmake), which arrive here as initialisers.

#include "platform/com.h"

namespace trelmox {

// Our store's: {5B0E3C8A-7D41-4F6B-9A2E-1C7D3E9F4A61}
#ifdef TRELMOX_CLSID_INITIALIZER
inline constexpr CLSID CLSID_PlaylistStore = TRELMOX_CLSID_INITIALIZER;
inline constexpr bool kOurStoreClass = false;  // the host's component
#else
inline constexpr CLSID CLSID_PlaylistStore = {
    0x5B0E3C8A, 0x7D41, 0x4F6B, {0x9A, 0x2E, 0x1C, 0x7D, 0x3E, 0x9F, 0x4A, 0x61}};
inline constexpr bool kOurStoreClass = true;
#endif

// Our store's: {C2A4F7D1-3B6E-4E59-8D0A-6F2B9C1E7A34}
#ifdef TRELMOX_IID_INITIALIZER
inline constexpr IID IID_IPlaylistStore = TRELMOX_IID_INITIALIZER;
#else
inline constexpr IID IID_IPlaylistStore = {
    0xC2A4F7D1, 0x3B6E, 0x4E59, {0x8D, 0x0A, 0x6F, 0x2B, 0x9C, 0x1E, 0x7A, 0x34}};
#endif

}  // namespace trelmox
