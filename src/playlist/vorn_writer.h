#pragma once
// Writing whole ".vorn" files through the platform layer (vorn_reader.h
// reads them).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/com.h"
#include "platform/wide_char.h"
#include "playlist/crc32.h"
#include "playlist/entry_blocks.h"
#include "playlist/playlist_item.h"
#include "playlist/playlist_store.h"

namespace trelmox {

// Writes `entries` as the playlist file at `path`, replacing any file there
// in one step: on failure (a result of store_results.h, or E_OUTOFMEMORY)
// an existing file keeps its bytes and no temporary file is left behind.
HRESULT WriteVornFile(const WideString& path, const EntryBlocks& entries);

// A save into a caller's sink entry by entry, in memory of a fixed size: a
// header whose count is left open, each entry as it comes, the checksum,
// and at the end the header written over the first. The header's checksum
// is combined with the entries' (Crc32Combine), so nothing is read back.
class StreamingSave {
 public:
  // The most bytes gathered before they go to the sink; a larger entry goes
  // on its own.
  static constexpr std::size_t kBuffer = std::size_t{128} << 10;

  bool active() const { return sink_ != nullptr; }
  std::uint32_t count() const { return count_; }

  // Starts the save with `entries`, which the caller may drop afterwards.
  HRESULT Begin(IPlaylistSink* sink, const EntryBlocks& entries);

  // Appends the entry for `item` with `name` (no NUL inside).
  HRESULT Add(const PlaylistItem& item, WideStringView name);

  // Writes the checksum and the header, and ends the save, failed or not:
  // the first failure on the way, if any, is the result.
  HRESULT End();

 private:
  HRESULT Write(const std::uint8_t* data, std::size_t size);
  HRESULT Send(const std::uint8_t* data, std::size_t size);
  HRESULT Flush();

  IPlaylistSink* sink_ = nullptr;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t used_ = 0;
  Crc32 entriesCrc_;           // of every byte sent after the header
  std::uint64_t entriesSize_ = 0;
  std::uint32_t count_ = 0;
  HRESULT failed_ = S_OK;
};

}  // namespace trelmox
