#pragma once
// A ".vorn" file loaded for a walk from front to back without holding the
// playlist in memory, read through a source (IPlaylistSource): a file it
// opened itself for a load by path, or one the caller opened. The entries
// are decoded in one sequential pass through a window of at most kWindow
// bytes, and the layout checks (vorn::LayoutWalk) take the bytes as they
// arrive. Checked first (kLoadCheckFirst), Open has checked the whole file
// in a pass of its own; a program that ignores holds may change it between
// the two, and the call that meets a difference (another header, a broken
// layout, another checksum) fails with kChangedWhileRead, at the latest the
// one that reaches the end of the entries.
//
// Whatever does not walk the entries in order (an entry asked for twice, an
// entry added, a save) reads the whole file into an EntryBlocks first:
// ReadAll.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/com.h"
#include "platform/file.h"
#include "platform/wide_char.h"
#include "playlist/entry_blocks.h"
#include "playlist/file_stream.h"
#include "playlist/playlist_item.h"
#include "playlist/playlist_store.h"
#include "playlist/vorn_format.h"

namespace trelmox {

class VornReader {
 public:
  // The bytes each read takes at most; the reader's only buffer, smaller
  // for a smaller file.
  static constexpr std::size_t kWindow = std::size_t{256} << 10;

  // Opens and checks the file at `path`; the cursor goes to the first entry.
  // A result of store_results.h on failure; damage() then tells where a
  // damaged file's damage was found.
  HRESULT Open(const WideString& path);

  // The same for the file `source` reads, which stays the caller's; `flags`
  // as IPlaylistStream::LoadFrom takes them.
  HRESULT Open(IPlaylistSource* source, std::uint32_t flags);

  std::uint32_t count() const { return count_; }

  // After an Open, or a walk checked on the way, that failed on damage: how
  // many entries were whole before it, and the header's count. Not `found`
  // when the damage showed before the entries.
  struct Damage {
    bool found = false;
    std::uint32_t entriesWhole = 0;
    std::uint32_t count = 0;
  };
  Damage damage() const { return {damageInEntries_, entriesWhole_, count_}; }

  // True once the entry at the cursor has been handed out by TakeCurrent: a
  // second look at it needs ReadAll.
  bool taken() const { return taken_; }

  // Fills `*item` with the entry at the cursor, its name copied into `name`,
  // which has room for `capacity` units with the closing NUL; `*nameLength`
  // is the name's length. A name that does not fit is not read: S_FALSE,
  // nothing taken. E_BOUNDS past the last entry.
  HRESULT TakeCurrent(WideChar* name, std::uint64_t capacity, PlaylistItem* item,
                      std::uint32_t* nameLength);

  // S_OK when the cursor moved, S_FALSE when it was past the last entry.
  HRESULT MoveNext();

  // Puts the cursor back on the first entry for another pass through the
  // same open file, checked as the first was. A walk that failed stays failed.
  HRESULT Restart();

  // Reads and checks the whole file again into `*entries`, the cursor on
  // the same entry, and closes the file.
  HRESULT ReadAll(EntryBlocks* entries);

 private:
  HRESULT ReadHeader();
  HRESULT CheckWhole();
  HRESULT Damaged(HRESULT error);
  HRESULT DamagedInEntries(HRESULT error, std::uint32_t entriesWhole);
  HRESULT Fail(HRESULT result);
  HRESULT WalkVerdict(HRESULT result);
  HRESULT Verdict(const vorn::LayoutWalk& walk);
  HRESULT StartSecondPass();
  HRESULT Need(std::size_t size);
  HRESULT Pass(std::uint64_t size, std::uint8_t* out);
  HRESULT EntryAtCursor(std::uint32_t* nameLength);
  HRESULT PassEntry(std::uint32_t nameLength, WideChar* name);
  HRESULT EndSecondPass();
  HRESULT ReadChecked(vorn::LayoutWalk& walk, std::uint64_t* at, std::uint64_t limit,
                      std::uint8_t* into);
  std::uint64_t Offset() const { return readAt_ - (end_ - begin_); }

  std::unique_ptr<FileSource> file_;  // the file a load by path opened
  IPlaylistSource* source_ = nullptr;
  bool checkOnWalk_ = false;
  platform::File::Version opened_;  // as the file was when opened
  std::unique_ptr<std::uint8_t[]> window_;
  std::size_t windowSize_ = 0;
  std::uint64_t size_ = 0;
  std::uint64_t entriesEnd_ = 0;  // where the checksum starts
  std::uint32_t count_ = 0;
  std::uint32_t checksum_ = 0;    // as the first pass found it, checked first
  std::uint8_t header_[16] = {};
  std::uint32_t entriesWhole_ = 0;
  bool damageInEntries_ = false;

  // The second pass: the window holds the file's bytes [Offset(), readAt_)
  // at [begin_, end_); the walk has taken every byte before readAt_.
  bool started_ = false;
  std::uint64_t readAt_ = 0;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::optional<vorn::LayoutWalk> walk_;
  std::uint32_t index_ = 0;
  bool taken_ = false;
  HRESULT failed_ = S_OK;
};

}  // namespace trelmox
