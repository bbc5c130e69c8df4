#pragma once
// The playlist component's interface: the operations in their interface
// order. The conversions call MoveNext, GetCount, AddItem, GetCurrentItem,
// Load and Save; the other slots exist so that the order matches the
// component's and answer E_NOTIMPL in our store.

#include <cstdint>

#include "platform/com.h"
#include "platform/wide_char.h"
#include "playlist/playlist_ids.h"
#include "playlist/playlist_item.h"

namespace trelmox {

struct IPlaylistStore : public IUnknown {
  // Moves the current position to the next entry.
  virtual HRESULT STDMETHODCALLTYPE MoveNext() = 0;
  virtual HRESULT STDMETHODCALLTYPE NotUsed1() = 0;
  virtual HRESULT STDMETHODCALLTYPE NotUsed2() = 0;
  // Stores the number of entries in `*count`.
  virtual HRESULT STDMETHODCALLTYPE GetCount(std::uint32_t* count) = 0;
  // Adds an entry built from `item` at `position` (-1: at the end). The store
  // copies what it keeps, the name included.
  virtual HRESULT STDMETHODCALLTYPE AddItem(PlaylistItem* item, std::int32_t position) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotUsed3() = 0;
  virtual HRESULT STDMETHODCALLTYPE NotUsed4() = 0;
  virtual HRESULT STDMETHODCALLTYPE NotUsed5() = 0;
  virtual HRESULT STDMETHODCALLTYPE NotUsed6() = 0;
  // Fills `item` with the entry at the current position; `item->fileName` is
  // then the caller's, to be freed with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE GetCurrentItem(PlaylistItem* item) = 0;
  // Replaces the playlist with the one in the file at `path`; the current
  // position becomes the first entry.
  virtual HRESULT STDMETHODCALLTYPE Load(const WideChar* path) = 0;
  // Writes the playlist to the file at `path`.
  virtual HRESULT STDMETHODCALLTYPE Save(const WideChar* path, std::int32_t flags) = 0;

 protected:
  ~IPlaylistStore() = default;
};

// An interface our store answers to besides IPlaylistStore, for a caller
// that walks the playlist from front to back, perhaps more than once, with
// one call an entry. Another component need not offer it; a caller asks for
// it with QueryInterface and does without when it is not there.
// {3B8F6C21-94D7-4E0A-A5C3-71E29D4F08B6}
inline constexpr IID IID_IPlaylistWalk = {
    0x3B8F6C21, 0x94D7, 0x4E0A, {0xA5, 0xC3, 0x71, 0xE2, 0x9D, 0x4F, 0x08, 0xB6}};

struct IPlaylistWalk : public IUnknown {
  // Puts the current position back on the first entry. A loaded file is
  // read again through the file the load opened, never opened anew, and is
  // checked again on the way.
  virtual HRESULT STDMETHODCALLTYPE Restart() = 0;
  // GetCurrentItem and MoveNext in one call, the name copied into the
  // caller's `name`, which has room for `capacity` units with the closing
  // NUL: S_OK, `*item` filled as GetCurrentItem fills it but for its
  // `fileName`, which is `name`. A name that does not fit is not read:
  // S_FALSE, the position and `*item` left as they were. Either way
  // `*nameUnits` is the name's length in UTF-16 units. E_BOUNDS past the
  // last entry.
  virtual HRESULT STDMETHODCALLTYPE TakeNext(WideChar* name, std::uint32_t capacity,
                                             PlaylistItem* item, std::uint32_t* nameUnits) = 0;

 protected:
  ~IPlaylistWalk() = default;
};

}  // namespace trelmox
