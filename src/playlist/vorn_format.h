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
#include <memory>
#include <span>

#include "platform/wide_char.h"
#include "playlist/crc32.h"
#include "playlist/playlist_item.h"

namespace trelmox {

class EntryBlocks;

namespace vorn {

inline constexpr std::uint8_t kMagic[8] = {'T', 'R', 'M', 'X', 'V', 'O', 'R', 'N'};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kRecordSize = 96;
inline constexpr std::size_t kNameLengthSize = 4;
inline constexpr std::size_t kMinEntrySize = kRecordSize + kNameLengthSize;  // empty name
inline constexpr std::size_t kChecksumSize = 4;
inline constexpr std::size_t kPointerSlot = 56;  // 4 bytes, always zero in the file

// Why a byte string is not a playlist file.
enum class DecodeError {
  kNone,
  kBadMagic,
  kBadVersion,
  kTruncated,       // ends before its content, or a count or length that cannot fit
  kTrailingBytes,   // more bytes after the last entry than the checksum
  kBadPointerSlot,  // a record whose pointer slot is not zero
  kNulInName,       // names cross the interface NUL-terminated
  kChecksumMismatch,
};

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

// Copies the stored entry's name units into `out` (StoredNameLength units,
// no terminator added).
void DecodeName(const std::uint8_t* entry, WideChar* out);

// The 16-byte header for `count` entries.
void EncodeHeader(std::uint32_t count, std::uint8_t out[kHeaderSize]);

// Checks the start of a file of `fileSize` bytes: `start` holds its first
// min(fileSize, kHeaderSize) bytes. Tells magic, version and whether `count`
// entries could fit at all, before anything is allocated for them.
DecodeError CheckHeader(std::span<const std::uint8_t> start, std::uint64_t fileSize,
                        std::uint32_t* count);

// Where the entries lie in a whole file.
struct Layout {
  std::size_t entriesBegin = 0;
  std::size_t entriesEnd = 0;
  std::uint32_t count = 0;
};

// Checks a whole file strictly: header, every entry's bounds, pointer slot
// and name, no trailing bytes, and the checksum.
DecodeError ParseFile(std::span<const std::uint8_t> file, Layout* layout);

// The checks of ParseFile made while the file's bytes arrive in order, so
// that each piece is checked while it is still in the processor's cache.
// The verdict is ParseFile's for the same bytes.
class FileCheck {
 public:
  // `file` is the whole file's buffer; its bytes may still be arriving.
  explicit FileCheck(std::span<const std::uint8_t> file) : file_(file) {}

  // The first `available` bytes of the file are in place (never fewer than
  // at the previous call).
  void Advance(std::size_t available);

  // The verdict once Advance has seen the whole file; `*layout` is set when
  // it is kNone.
  DecodeError Finish(Layout* layout) const;

 private:
  std::span<const std::uint8_t> file_;
  DecodeError error_ = DecodeError::kNone;
  bool headerChecked_ = false;
  std::uint32_t count_ = 0;
  std::uint32_t entriesChecked_ = 0;
  std::size_t end_ = 0;        // where the checksum starts
  std::size_t nextEntry_ = 0;  // where the first unchecked entry starts
  std::size_t summed_ = 0;     // bytes the checksum has taken
  Crc32 crc_;
};

// Parses the `size` bytes at `file` and, when they are a playlist file, makes
// them the store of `*entries` (replacing its content) without copying.
// `*entries` is untouched on failure.
DecodeError DecodeFile(std::unique_ptr<std::uint8_t[]> file, std::size_t size,
                       EntryBlocks* entries);

// Where encoded bytes go, in order.
class ByteSink {
 public:
  virtual bool Write(const std::uint8_t* data, std::size_t size) = 0;

 protected:
  ~ByteSink() = default;
};

// Writes the whole file for `entries` to `sink`; false when the sink fails.
bool EncodeFile(const EntryBlocks& entries, ByteSink& sink);

}  // namespace vorn
}  // namespace trelmox
