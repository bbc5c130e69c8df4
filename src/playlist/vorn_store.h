#pragma once
// Our playlist store: a component of the playlist interface
// (playlist_store.h) that keeps its playlists in ".vorn" files of our own
// layout (vorn_format.h). Besides IPlaylistStore it answers to
// IPlaylistWalk (a walk of one call an entry), IPlaylistStream (the layout
// read from and written to files the caller opened) and IPlaylistDamage
// (where a load, or a walk checked on the way, found its file damaged).

#include "platform/com.h"

namespace trelmox {

// Creates a new, empty store and asks it for `iid`: IUnknown or any of the
// four interfaces above.
HRESULT CreateVornStore(REFIID iid, void** object);

// Registers CreateVornStore as the class creator of CLSID_PlaylistStore
// through platform::RegisterInProcessClass, which says what that does on
// each system.
void RegisterVornStore();

// The number of our store objects alive in this module, for a server's
// DllCanUnloadNow.
long VornStoreObjectCount();

}  // namespace trelmox
