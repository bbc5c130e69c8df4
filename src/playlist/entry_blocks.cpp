#include "playlist/entry_blocks.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "playlist/vorn_format.h"

namespace trelmox {
namespace {

// Blocks start small, so that a short playlist costs little, and grow with
// the playlist up to kMaxBlockBytes. An entry of kOwnBlockBytes or more gets
// a block of exactly its size: the space a full block leaves unused at its
// end is then always less than kOwnBlockBytes, about 6% of a large block.
constexpr std::size_t kMinBlockBytes = std::size_t{4} << 10;
constexpr std::size_t kMaxBlockBytes = std::size_t{1} << 20;
constexpr std::size_t kOwnBlockBytes = std::size_t{64} << 10;

}  // namespace

EntryBlocks::EntryBlocks(EntryBlocks&& other) noexcept { *this = std::move(other); }

EntryBlocks& EntryBlocks::operator=(EntryBlocks&& other) noexcept {
  if (this != &other) {
    buffers_ = std::exchange(other.buffers_, {});
    blocks_ = std::exchange(other.blocks_, {});
    count_ = std::exchange(other.count_, 0);
    bytes_ = std::exchange(other.bytes_, 0);
    allocated_ = std::exchange(other.allocated_, 0);
    position_ = std::exchange(other.position_, 0);
    located_ = std::exchange(other.located_, true);
    block_ = std::exchange(other.block_, 0);
    offset_ = std::exchange(other.offset_, 0);
  }
  return *this;
}

std::size_t EntryBlocks::NewBlockCapacity(std::size_t entrySize) const {
  if (entrySize >= kOwnBlockBytes) return entrySize;
  return std::max(entrySize, std::clamp(bytes_, kMinBlockBytes, kMaxBlockBytes));
}

std::uint8_t* EntryBlocks::InsertIntoNewBlock(std::size_t blockIndex, std::size_t size) {
  const std::size_t capacity = NewBlockCapacity(size);
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[capacity]);
  if (!buffer) return nullptr;
  std::uint8_t* data = buffer.get();
  buffers_.push_back(std::move(buffer));
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(blockIndex),
                 Block{data, size, capacity, 1});
  allocated_ += capacity;
  return data;
}

// Cuts a block in two without copying: the head keeps its first entries but
// no room to grow (its old tail follows), the tail keeps the rest and any
// room at the end.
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

std::uint8_t* EntryBlocks::Insert(std::uint32_t position, std::size_t size) {
  if (position > count_ || count_ == std::numeric_limits<std::uint32_t>::max()) return nullptr;

  // Find the block that holds `position`: either inside block `index` at
  // entry `within`, or (within == 0) just before block `index`.
  std::size_t index = blocks_.size();
  std::uint32_t within = 0;
  if (position < count_) {
    index = 0;
    within = position;
    while (within >= blocks_[index].count) {
      within -= blocks_[index].count;
      ++index;
    }
  }

  std::uint8_t* out = nullptr;
  if (within > 0) {
    SplitBlock(index, within);
    ++index;  // the new entry goes between head and tail
  } else if (index > 0) {
    Block& previous = blocks_[index - 1];
    if (previous.capacity - previous.size >= size) {
      out = previous.data + previous.size;
      previous.size += size;
      ++previous.count;
    }
  }
  if (out == nullptr) {
    out = InsertIntoNewBlock(index, size);
    if (out == nullptr) return nullptr;  // a split alone changes no entry's place
  }
  ++count_;
  bytes_ += size;
  located_ = false;
  return out;
}

void EntryBlocks::Adopt(std::unique_ptr<std::uint8_t[]> buffer, std::size_t begin, std::size_t end,
                        std::uint32_t count) {
  *this = EntryBlocks();
  if (count == 0) return;  // no block is ever empty
  blocks_.push_back(Block{buffer.get() + begin, end - begin, end - begin, count});
  buffers_.push_back(std::move(buffer));
  count_ = count;
  bytes_ = end - begin;
  allocated_ = end - begin;
}

void EntryBlocks::Locate() {
  block_ = 0;
  offset_ = 0;
  std::uint32_t within = position_;
  while (block_ < blocks_.size() && within >= blocks_[block_].count) {
    within -= blocks_[block_].count;
    ++block_;
  }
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
