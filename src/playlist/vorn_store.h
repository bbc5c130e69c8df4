#pragma once
// Our playlist store: the component that takes the host's place, keeping its
// playlists in ".vorn" files of our own layout (vorn_format.h).

#include "platform/com.h"

namespace trelmox {

// Creates a new, empty store and asks it for `iid` (IUnknown,
// IPlaylistStore, IPlaylistWalk, IPlaylistStream or IPlaylistDamage); the
// class creator registered under CLSID_PlaylistStore.
HRESULT CreateVornStore(REFIID iid, void** object);

// Makes CoCreateInstance(CLSID_PlaylistStore, ...) create our store, as
// platform::RegisterInProcessClass does for a class.
void RegisterVornStore();

// The number of our store objects alive in this module, for a server's
// DllCanUnloadNow.
long VornStoreObjectCount();

}  // namespace trelmox
