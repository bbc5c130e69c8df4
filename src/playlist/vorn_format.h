#pragma once
// The ".vorn" layout of our store, in memory only (docs/vorn-format.md
// describes it for readers of other programs):
//
//   header   magic "TRMXVORN", u32 version (1), u32 entry count
//   entries  96-byte record, u32 name length in UTF-16 units, the name (UTF-16LE)
//   trailer  u32 CRC-32 of every byte before it
//
// Every number is little-endian. The record keeps the 32-bit layout of
// PlaylistItem, with the name pointer's 4 bytes at 56 written as zero, so a
// file moves between 32-bit and 64-bit builds unchanged.
//
// In memory the store keeps each entry exactly as the file holds it, so that
// saving copies bytes and loading can keep the file's own buffer.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/com.h"
#include "platform/wide_char.h"
#include "playlist/crc32.h"
#include "playlist/playlist_item.h"
#include "playlist/store_results.h"

namespace trelmox {

namespace vorn {

inline constexpr std::uint8_t kMagic[8] = {'T', 'R', 'M', 'X', 'V', 'O', 'R', 'N'};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kRecordSize = 96;
inline constexpr std::size_t kNameLengthSize = 4;
inline constexpr std::size_t kMinEntrySize = kRecordSize + kNameLengthSize;  // empty name
inline constexpr std::size_t kChecksumSize = 4;
inline constexpr std::size_t kPointerSlot = 56;  // 4 bytes, always zero in the file

// The size of an entry whose name has `nameLength` UTF-16 units; false when
// it would not fit a size_t or the name is longer than the file can state.
bool EntrySizeFor(std::size_t nameLength, std::size_t* size);

// The size of the stored entry starting at `entry` (already validated).
std::size_t StoredEntrySize(const std::uint8_t* entry);

// The number of UTF-16 units in the name of the stored entry at `entry`.
std::uint32_t StoredNameLength(const std::uint8_t* entry);

// Writes the entry for `item` with `name` (not NUL-terminated, no NUL inside)
// at `out`, which has room for EntrySizeFor(name.size()) bytes. Every byte
// of the record is kept except the pointer; the field bytes are written one
// field at a time in little-endian order.
void EncodeEntry(const PlaylistItem& item, WideStringView name, std::uint8_t* out);

// Fills every field of `*item` from the stored entry's record; fileName
// becomes null. On 64-bit builds the record's bytes 60..63 have no place in
// PlaylistItem (the pointer covers them) and stay in the store only.
void DecodeRecord(const std::uint8_t* entry, PlaylistItem* item);

// Fills `*item` from the stored entry, its name copied into `name` with a
// closing NUL (room for StoredNameLength + 1 units) and `item->fileName`
// pointing there.
void DecodeEntry(const std::uint8_t* entry, WideChar* name, PlaylistItem* item);

// A 32-bit number of the file at `in` or `out`, little-endian on any host.
inline std::uint32_t LoadU32(const std::uint8_t* in) {
  return std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16 |
         std::uint32_t{in[3]} << 24;
}
inline void StoreU32(std::uint32_t value, std::uint8_t* out) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Name units are UTF-16LE in the file and the host's own in memory: copied
// byte for byte, `length` of them turn from one form into the other by a
// swap of their two bytes on a big-endian host, by nothing on any other.
void SwapUnitsOnBigEndianHost(void* units, std::size_t length);

// The 16-byte header for `count` entries.
void EncodeHeader(std::uint32_t count, std::uint8_t out[kHeaderSize]);

// The checks below give S_OK or the store's result for the way a byte string
// is not a playlist file (store_results.h): a count or a length that cannot
// fit is kCutShort, and a NUL in a name is refused because names cross the
// interface NUL-terminated.

// Checks the start of a file of `fileSize` bytes: `start` holds its first
// min(fileSize, kHeaderSize) bytes. Tells magic, version and a file too short
// for a header and a checksum, and gives the count the header states
// (LayoutWalk finds a count the file cannot hold).
HRESULT CheckHeader(std::span<const std::uint8_t> start, std::uint64_t fileSize,
                    std::uint32_t* count);

// The checks of a whole file made from its bytes fed in order, in pieces of
// any size, after a header that CheckHeader accepted: the one checker of the
// layout, for a file read through a small window as for one read into a
// single buffer. Nothing of the file is kept but the one fixed part being
// assembled. Each entry's fixed part is read (pointer slot and name length)
// and its name scanned for NUL units; a count or a length the file cannot
// hold, or bytes left over after the last entry, are found as soon as the
// bytes that show them arrive, before anything is allocated for the file's
// content. The checksum is summed on the way and compared at the end. Once
// it accepts a file, the entries lie between the header and the checksum.
class LayoutWalk {
 public:
  // `header` is the file's first kHeaderSize bytes.
  LayoutWalk(const std::uint8_t* header, std::uint64_t fileSize, std::uint32_t count);

  // The next `size` bytes of the file, the first call starting right after
  // the header, the checksum's bytes included. Stops early once the layout
  // is wrong.
  void Feed(const std::uint8_t* data, std::size_t size);

  // S_OK while nothing fed so far breaks the layout.
  HRESULT error() const { return error_; }

  // The verdict once every byte of the file has been fed; a file that ended
  // sooner is cut short.
  HRESULT Finish() const;

  // The entries found whole so far: where the walk stopped, for a damaged file.
  std::uint32_t entriesWhole() const;

  // The checksum the file stores, once Finish accepted it.
  std::uint32_t storedChecksum() const;

 private:
  void CheckFixedPart(const std::uint8_t* fixed);
  void SumAndKeepChecksum(const std::uint8_t* data, std::size_t size);
  bool NameBytesHaveNul(const std::uint8_t* data, std::size_t size);

  HRESULT error_ = S_OK;
  std::uint64_t end_;                 // where the checksum starts
  std::uint64_t position_;            // the file offset of the next byte the walk looks at
  std::uint64_t fed_;                 // the file offset of the next byte fed
  std::uint32_t count_;
  std::uint32_t entriesLeft_;
  std::uint64_t skip_ = 0;            // name bytes still to pass over
  std::uint8_t fixed_[kMinEntrySize];  // a fixed part cut between two pieces
  std::size_t fixedHave_ = 0;
  bool halfUnit_ = false;             // a name unit cut between two pieces...
  std::uint8_t halfUnitByte_ = 0;     // ...and its first byte
  Crc32 crc_;
  std::uint8_t stored_[kChecksumSize] = {};
};

}  // namespace vorn
}  // namespace trelmox
