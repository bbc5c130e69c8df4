#include "playlist/entry_blocks.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "playlist/vorn_format.h"

namespace trelmox {
namespace {

// Blocks start small, so that a short playlist costs little, and grow with
// the playlist up to kMaxBlockBytes. An entry of kOwnBlockBytes or more gets
// a block of exactly its size: the space a full block leaves unused at its
// end is then always less than kOwnBlockBytes, about 6% of a large block.
// A block made for an entry before others stays below kOwnBlockBytes, and
// an entry goes in at its front by moving the entries it holds: entries
// inserted again and again at one place fill such blocks instead of each
// taking a block of its own, at a cost of at most kOwnBlockBytes moved.
constexpr std::size_t kMinBlockBytes = std::size_t{4} << 10;
constexpr std::size_t kMaxBlockBytes = std::size_t{1} << 20;
constexpr std::size_t kOwnBlockBytes = std::size_t{64} << 10;

// Grows `items` so that `more` insertions cannot allocate, by as much as
// push_back would, so that making room before each insertion stays cheap.
template <typename Item>
void MakeRoom(std::vector<Item>* items, std::size_t more) {
  if (items->capacity() - items->size() >= more) return;
  items->reserve(std::max(items->size() + more, 2 * items->capacity()));
}

}  // namespace

std::size_t EntryBlocks::NewBlockCapacity(std::size_t entrySize, bool atEnd) const {
  if (entrySize >= kOwnBlockBytes) return entrySize;
  const std::size_t largest = atEnd ? kMaxBlockBytes : kOwnBlockBytes;
  return std::max(entrySize, std::clamp(bytes_, kMinBlockBytes, largest));
}

// Room for an entry of `size` bytes at the front of block `index`, its
// entries moved on; null when that block is too full or too large to move.
std::uint8_t* EntryBlocks::MakeRoomAtFront(std::size_t index, std::size_t size) {
  if (index == blocks_.size()) return nullptr;
  Block& block = blocks_[index];
  if (block.size >= kOwnBlockBytes || block.capacity - block.size < size) return nullptr;
  std::memmove(block.data + size, block.data, block.size);
  block.size += size;
  ++block.count;
  return block.data;
}

// Cuts a block in two without copying: the head keeps its first entries but
// no room to grow (its old tail follows), the tail keeps the rest and any
// room at the end. The room for the tail in blocks_ was made before.
void EntryBlocks::SplitBlock(std::size_t blockIndex, std::uint32_t entriesInHead) {
  Block& head = blocks_[blockIndex];
  std::size_t offset = 0;
  for (std::uint32_t i = 0; i < entriesInHead; ++i)
    offset += vorn::StoredEntrySize(head.data + offset);
  const Block tail{head.data + offset, head.size - offset, head.capacity - offset,
                   head.count - entriesInHead};
  head.size = offset;
  head.capacity = offset;
  head.count = entriesInHead;
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(blockIndex) + 1, tail);
}

// Where `position` lies: inside block `*index` at entry `*within`, or
// (`*within` == 0) just before block `*index`.
void EntryBlocks::Find(std::uint32_t position, std::size_t* index, std::uint32_t* within) const {
  *index = blocks_.size();
  *within = 0;
  if (position == count_) return;
  *index = 0;
  *within = position;
  while (*within >= blocks_[*index].count) {
    *within -= blocks_[*index].count;
    ++*index;
  }
}

std::uint8_t* EntryBlocks::Insert(std::uint32_t position, std::size_t size) {
  if (position > count_ || count_ == std::numeric_limits<std::uint32_t>::max()) return nullptr;
  // Whatever can run out of memory happens before anything changes: the
  // room for a split's tail and a new block, then the new block itself.
  MakeRoom(&blocks_, 2);
  MakeRoom(&buffers_, 1);
  std::size_t index = 0;
  std::uint32_t within = 0;
  Find(position, &index, &within);

  std::uint8_t* out = nullptr;
  if (within == 0 && index > 0) {
    Block& previous = blocks_[index - 1];
    if (previous.capacity - previous.size >= size) {
      out = previous.data + previous.size;
      previous.size += size;
      ++previous.count;
    }
  }
  if (out == nullptr && within == 0) out = MakeRoomAtFront(index, size);
  if (out == nullptr) {
    const std::size_t capacity = NewBlockCapacity(size, index == blocks_.size());
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[capacity]);
    if (within > 0) {
      SplitBlock(index, within);
      ++index;  // the new entry goes between head and tail
    }
    out = buffer.get();
    buffers_.push_back(std::move(buffer));
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(index),
                   Block{out, size, capacity, 1});
  }
  ++count_;
  bytes_ += size;
  located_ = false;
  return out;
}

void EntryBlocks::Adopt(std::unique_ptr<std::uint8_t[]> buffer, std::size_t begin, std::size_t end,
                        std::uint32_t count) {
  EntryBlocks adopted;
  if (count > 0) {  // no block is ever empty
    adopted.blocks_.push_back(Block{buffer.get() + begin, end - begin, end - begin, count});
    adopted.buffers_.push_back(std::move(buffer));
    adopted.count_ = count;
    adopted.bytes_ = end - begin;
  }
  *this = std::move(adopted);
}

// Called only for a cursor on an entry.
void EntryBlocks::Locate() {
  std::uint32_t within = 0;
  Find(position_, &block_, &within);
  offset_ = 0;
  for (; within > 0; --within) offset_ += vorn::StoredEntrySize(blocks_[block_].data + offset_);
  located_ = true;
}

const std::uint8_t* EntryBlocks::Current() {
  if (position_ >= count_) return nullptr;
  if (!located_) Locate();
  return blocks_[block_].data + offset_;
}

bool EntryBlocks::MoveNext() {
  if (position_ >= count_) return false;
  if (located_) {
    offset_ += vorn::StoredEntrySize(blocks_[block_].data + offset_);
    if (offset_ == blocks_[block_].size) {
      ++block_;
      offset_ = 0;
    }
  }
  ++position_;
  return true;
}

}  // namespace trelmox
