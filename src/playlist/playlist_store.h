#pragma once
// The playlist component's interface: the operations in their interface
// order. The conversions call MoveNext, GetCount, AddItem and GetCurrentItem,
// and Load and Save where the store offers no IPlaylistStream (below); the
// other slots exist so that the order matches the component's and answer
// E_NOTIMPL in our store.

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

// An interface our store answers to besides IPlaylistStore, asked for like
// IPlaylistWalk: where the last failed load (Load or LoadFrom) found its
// file damaged, so that a failure can say where ("is cut short: entry 4 of
// 10 runs past the end of the file").
// {7D2E9A14-6C3B-4F85-B1D0-2E8F5A9C4B73}
inline constexpr IID IID_IPlaylistDamage = {
    0x7D2E9A14, 0x6C3B, 0x4F85, {0xB1, 0xD0, 0x2E, 0x8F, 0x5A, 0x9C, 0x4B, 0x73}};

struct IPlaylistDamage : public IUnknown {
  // After a load, or a step of a walk checked on the way (kLoadCheckOnWalk),
  // that failed on a damaged file: the entries found whole before the damage
  // and the count the file's header gives, S_OK. S_FALSE, with nothing
  // stored, when the last load did not fail that way or the damage showed
  // before any entry was read (a count the file cannot hold).
  virtual HRESULT STDMETHODCALLTYPE GetDamagePlace(std::uint32_t* entriesWhole,
                                                   std::uint32_t* count) = 0;

 protected:
  ~IPlaylistDamage() = default;
};

// The caller's open file that a store reads a playlist from. It stays
// open, and these calls work, until the store loads again or is released.
struct IPlaylistSource {
  // The file's size and the last change in the system's own ticks, compared
  // to tell whether the file changed while it was read.
  virtual HRESULT STDMETHODCALLTYPE GetVersion(std::uint64_t* size, std::uint64_t* changed) = 0;
  // Reads up to `size` bytes at `offset`; `*got` is 0 at or past the end.
  virtual HRESULT STDMETHODCALLTYPE ReadAt(std::uint64_t offset, void* buffer, std::uint32_t size,
                                           std::uint32_t* got) = 0;

 protected:
  ~IPlaylistSource() = default;
};

// The caller's new file that a store writes a playlist into; the caller puts
// it in place, or discards it, once the save has ended.
struct IPlaylistSink {
  // Appends all `size` bytes.
  virtual HRESULT STDMETHODCALLTYPE Write(const void* data, std::uint32_t size) = 0;
  // Writes all `size` bytes at `offset`, over bytes written before.
  virtual HRESULT STDMETHODCALLTYPE WriteAt(std::uint64_t offset, const void* data,
                                            std::uint32_t size) = 0;

 protected:
  ~IPlaylistSink() = default;
};

// An interface our store answers to besides IPlaylistStore, asked for like
// IPlaylistWalk: the store as a codec between its file layout and files the
// caller opened, checks and puts in place itself. Load and Save by path
// stay for callers that leave their files to the store.
// {9E41C7B2-5D08-4A63-B8F1-0C3A6E2D9F57}
inline constexpr IID IID_IPlaylistStream = {
    0x9E41C7B2, 0x5D08, 0x4A63, {0xB8, 0xF1, 0x0C, 0x3A, 0x6E, 0x2D, 0x9F, 0x57}};

// LoadFrom's flags.
// The whole file is checked before LoadFrom returns, as Load checks it.
inline constexpr std::uint32_t kLoadCheckFirst = 0;
// Only the header is checked at once; the rest is checked as it is walked,
// in the one reading the walk makes, and the call that meets damage fails
// with it (at the latest the one that leaves the last entry). For a caller
// that can still undo what it built from the entries.
inline constexpr std::uint32_t kLoadCheckOnWalk = 1;

struct IPlaylistStream : public IUnknown {
  // Load from `source` instead of a path; `flags` is kLoadCheckFirst or
  // kLoadCheckOnWalk.
  virtual HRESULT STDMETHODCALLTYPE LoadFrom(IPlaylistSource* source, std::uint32_t flags) = 0;
  // Starts writing the playlist into `sink`: the entries held go there at
  // once, and each one added until EndSave goes there as it comes, in memory
  // of a fixed size whatever their number. The store keeps none of them:
  // while the save lasts it takes entries only at its end, and GetCount
  // counts those written; afterwards it is empty.
  virtual HRESULT STDMETHODCALLTYPE BeginSave(IPlaylistSink* sink) = 0;
  // Writes what only the end of the entries tells (their count and the
  // checksum) and ends the save; the sink is not used after it. A save that
  // failed on the way gives its failure here too.
  virtual HRESULT STDMETHODCALLTYPE EndSave() = 0;

 protected:
  ~IPlaylistStream() = default;
};

}  // namespace trelmox
