#pragma once
// The store's entries, kept compactly in their file form (vorn_format.h)
// so that a playlist takes about as much memory as its file: entries lie
// back to back in blocks of up to 1 MiB, never straddling two, and a loaded
// file's own buffer serves as one block. No per-entry index exists; a cursor
// walks the entries in order.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace trelmox {

class EntryBlocks {
 public:
  std::uint32_t count() const { return count_; }

  // Makes room for an entry of `size` bytes at `position` (0..count(); count()
  // appends) and returns where its bytes go; the caller writes the whole
  // entry there before the next call. Null when `position` is beyond the
  // end or the playlist already holds the most entries a file can count;
  // std::bad_alloc when memory runs out. Nothing changes in either case.
  std::uint8_t* Insert(std::uint32_t position, std::size_t size);

  // Replaces the content with the `count` entries lying in `buffer` at
  // [begin, end), taking the buffer over; the cursor goes to the first entry.
  // std::bad_alloc when memory runs out, the content as it was and the
  // buffer freed.
  void Adopt(std::unique_ptr<std::uint8_t[]> buffer, std::size_t begin, std::size_t end,
             std::uint32_t count);

  // The entries in order, as runs of contiguous bytes.
  std::size_t run_count() const { return blocks_.size(); }
  std::span<const std::uint8_t> run(std::size_t index) const {
    return {blocks_[index].data, blocks_[index].size};
  }

  // The cursor, an index in 0..count() (count(): past the last entry), keeps
  // its index when an entry is inserted, so one inserted at or before it
  // shifts which entry it shows. Seek puts it on entry `position` (count()
  // or beyond: past the last).
  void Seek(std::uint32_t position) {
    position_ = position < count_ ? position : count_;
    located_ = false;
  }
  // The entry at the cursor; null past the last one.
  const std::uint8_t* Current();
  // Moves the cursor one entry on; false (and no move) when already past the
  // last entry.
  bool MoveNext();

 private:
  struct Block {
    std::uint8_t* data;
    std::size_t size;      // bytes of entries
    std::size_t capacity;  // bytes this block may grow to in place
    std::uint32_t count;   // entries; never zero
  };

  std::size_t NewBlockCapacity(std::size_t entrySize, bool atEnd) const;
  std::uint8_t* MakeRoomAtFront(std::size_t index, std::size_t size);
  void Find(std::uint32_t position, std::size_t* index, std::uint32_t* within) const;
  void SplitBlock(std::size_t blockIndex, std::uint32_t entriesInHead);
  void Locate();

  std::vector<std::unique_ptr<std::uint8_t[]>> buffers_;  // owns what blocks_ point into
  std::vector<Block> blocks_;
  std::uint32_t count_ = 0;
  std::size_t bytes_ = 0;  // entry bytes in all blocks

  std::uint32_t position_ = 0;
  // Where the cursor's entry lies, valid while `located_`.
  bool located_ = true;
  std::size_t block_ = 0;
  std::size_t offset_ = 0;
};

}  // namespace trelmox
