#include "playlist/vorn_format.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>  // the compiler's vector operations, no system header
#endif

#include "playlist/crc32.h"

namespace trelmox::vorn {
namespace {

// Where the named fields sit in the stored record; the rest is the
// component's and travels as it is.
constexpr std::size_t kReserved0 = 0;    // 56 bytes
constexpr std::size_t kReserved60 = 60;  // 4 bytes, hidden by the pointer on 64-bit builds
constexpr std::size_t kLoops = 64;
constexpr std::size_t kVolume = 68;
constexpr std::size_t kReserved72 = 72;  // 8 bytes
constexpr std::size_t kScale = 80;
constexpr std::size_t kSpeed = 84;
constexpr std::size_t kScreenRelative = 88;
constexpr std::size_t kKeepAspect = 89;
constexpr std::size_t kBounce = 90;
constexpr std::size_t kMonitorStyle = 91;
constexpr std::size_t kReserved92 = 92;  // 4 bytes

bool NameHasNul(const std::uint8_t* name, std::uint32_t length) {
  // Four units at a time: a word has a zero 16-bit lane exactly when the
  // expression below is non-zero (a lane borrows only from a zero lane below
  // it). Lanes start at even bytes, so the host's byte order does not matter.
  constexpr std::uint64_t kOnes = 0x0001000100010001u;
  constexpr std::uint64_t kHighs = 0x8000800080008000u;
  const std::uint8_t* const end = name + 2 * std::size_t{length};
#ifdef __SSE2__
  // Sixteen units a step in two vector registers, their verdicts joined,
  // then eight, where the processor has SSE2. Measured against the words
  // below alone: the walk of 100,000 entries 1.55 ms of processor time
  // against 1.82 (BM_WalkFile, six interleaved pairs), and an export of
  // 100,000 entries 172.3 million instructions against 180.3 (callgrind).
  const __m128i zero = _mm_setzero_si128();
  for (; end - name >= 32; name += 32) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name + 16));
    const __m128i nuls = _mm_or_si128(_mm_cmpeq_epi16(first, zero), _mm_cmpeq_epi16(second, zero));
    if (_mm_movemask_epi8(nuls) != 0) return true;
  }
  if (end - name >= 16) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(units, zero)) != 0) return true;
    name += 16;
  }
  // The last few units of a name of eight or more: the eight that end it,
  // looked at again in part, cost less than the loops below.
  if (name != end && length >= 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(units, zero)) != 0;
  }
#endif
  // Two words a step, their verdicts joined, take fewer branches.
  for (; end - name >= 16; name += 16) {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::memcpy(&first, name, sizeof first);
    std::memcpy(&second, name + 8, sizeof second);
    if ((((first - kOnes) & ~first) | ((second - kOnes) & ~second)) & kHighs) return true;
  }
  for (; end - name >= 8; name += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, name, sizeof word);
    if (((word - kOnes) & ~word & kHighs) != 0) return true;
  }
  for (; name != end; name += 2) {
    if (name[0] == 0 && name[1] == 0) return true;
  }
  return false;
}

}  // namespace

bool EntrySizeFor(std::size_t nameLength, std::size_t* size) {
  if (nameLength > std::numeric_limits<std::uint32_t>::max() ||
      nameLength > (std::numeric_limits<std::size_t>::max() - kMinEntrySize) / 2) {
    return false;
  }
  *size = kMinEntrySize + 2 * nameLength;
  return true;
}

std::uint32_t StoredNameLength(const std::uint8_t* entry) { return LoadU32(entry + kRecordSize); }

std::size_t StoredEntrySize(const std::uint8_t* entry) {
  return kMinEntrySize + 2 * std::size_t{StoredNameLength(entry)};
}

void EncodeEntry(const PlaylistItem& item, WideStringView name, std::uint8_t* out) {
  std::memcpy(out + kReserved0, item.reserved0, sizeof item.reserved0);
  StoreU32(0, out + kPointerSlot);
#if UINTPTR_MAX == 0xFFFFFFFFu
  std::memcpy(out + kReserved60, item.reserved60, sizeof item.reserved60);
#else
  static_assert(sizeof(WideChar*) == 8, "the pointer covers bytes 60..63");
  StoreU32(0, out + kReserved60);
#endif
  StoreU32(static_cast<std::uint32_t>(item.loops), out + kLoops);
  StoreU32(static_cast<std::uint32_t>(item.volume), out + kVolume);
  std::memcpy(out + kReserved72, item.reserved72, sizeof item.reserved72);
  StoreU32(std::bit_cast<std::uint32_t>(item.scale), out + kScale);
  StoreU32(std::bit_cast<std::uint32_t>(item.speed), out + kSpeed);
  out[kScreenRelative] = item.screenRelative;
  out[kKeepAspect] = item.keepAspect;
  out[kBounce] = item.bounce;
  out[kMonitorStyle] = item.monitorStyle;
  std::memcpy(out + kReserved92, item.reserved92, sizeof item.reserved92);

  StoreU32(static_cast<std::uint32_t>(name.size()), out + kRecordSize);
  if (!name.empty()) std::memcpy(out + kMinEntrySize, name.data(), 2 * name.size());
  SwapUnitsOnBigEndianHost(out + kMinEntrySize, name.size());
}

void DecodeRecord(const std::uint8_t* entry, PlaylistItem* item) {
  std::memcpy(item->reserved0, entry + kReserved0, sizeof item->reserved0);
  item->fileName = nullptr;
#if UINTPTR_MAX == 0xFFFFFFFFu
  std::memcpy(item->reserved60, entry + kReserved60, sizeof item->reserved60);
#endif
  item->loops = static_cast<std::int32_t>(LoadU32(entry + kLoops));
  item->volume = static_cast<std::int32_t>(LoadU32(entry + kVolume));
  std::memcpy(item->reserved72, entry + kReserved72, sizeof item->reserved72);
  item->scale = std::bit_cast<float>(LoadU32(entry + kScale));
  item->speed = std::bit_cast<float>(LoadU32(entry + kSpeed));
  item->screenRelative = entry[kScreenRelative];
  item->keepAspect = entry[kKeepAspect];
  item->bounce = entry[kBounce];
  item->monitorStyle = entry[kMonitorStyle];
  std::memcpy(item->reserved92, entry + kReserved92, sizeof item->reserved92);
}

void DecodeEntry(const std::uint8_t* entry, WideChar* name, PlaylistItem* item) {
  const std::uint32_t length = StoredNameLength(entry);
  std::memcpy(name, entry + kMinEntrySize, 2 * std::size_t{length});
  SwapUnitsOnBigEndianHost(name, length);
  name[length] = 0;
  DecodeRecord(entry, item);
  item->fileName = name;
}

void SwapUnitsOnBigEndianHost(void* units, std::size_t length) {
  if constexpr (std::endian::native != std::endian::little) {
    auto* bytes = static_cast<std::uint8_t*>(units);
    for (std::size_t i = 0; i < length; ++i) std::swap(bytes[2 * i], bytes[2 * i + 1]);
  }
}

void EncodeHeader(std::uint32_t count, std::uint8_t out[kHeaderSize]) {
  std::memcpy(out, kMagic, sizeof kMagic);
  StoreU32(kVersion, out + 8);
  StoreU32(count, out + 12);
}

HRESULT CheckHeader(std::span<const std::uint8_t> start, std::uint64_t fileSize,
                    std::uint32_t* count) {
  if (start.empty()) return store_result::kEmpty;
  const std::size_t magicBytes = std::min(start.size(), sizeof kMagic);
  if (magicBytes > 0 && std::memcmp(start.data(), kMagic, magicBytes) != 0) {
    return store_result::kNotPlaylist;
  }
  if (start.size() < kHeaderSize || fileSize < kHeaderSize + kChecksumSize) {
    return store_result::kCutShort;
  }
  if (LoadU32(start.data() + 8) != kVersion) return store_result::kOtherVersion;
  // A count the file cannot hold is found where its entries run out, so
  // that the user learns how many were whole; nothing is sized by it.
  *count = LoadU32(start.data() + 12);
  return S_OK;
}

LayoutWalk::LayoutWalk(const std::uint8_t* header, std::uint64_t fileSize, std::uint32_t count)
    : end_(fileSize - kChecksumSize),
      position_(kHeaderSize),
      fed_(kHeaderSize),
      count_(count),
      entriesLeft_(count) {
  crc_.Update(header, kHeaderSize);
  if (entriesLeft_ == 0 && position_ != end_) error_ = store_result::kTrailingBytes;
}

std::uint32_t LayoutWalk::entriesWhole() const {
  // An entry whose fixed part was taken is whole once its name is passed.
  return count_ - entriesLeft_ - (skip_ > 0 ? 1u : 0u);
}

std::uint32_t LayoutWalk::storedChecksum() const { return LoadU32(stored_); }

void LayoutWalk::SumAndKeepChecksum(const std::uint8_t* data, std::size_t size) {
  const std::uint64_t at = fed_;
  fed_ += size;
  if (at < end_) {
    crc_.Update(data, static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - at)));
  }
  // The checksum's own bytes, wherever the pieces cut them.
  for (std::uint64_t offset = std::max(at, end_); offset < std::min(fed_, end_ + kChecksumSize);
       ++offset) {
    stored_[offset - end_] = data[offset - at];
  }
}

bool LayoutWalk::NameBytesHaveNul(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  if (halfUnit_) {
    halfUnit_ = false;
    if (halfUnitByte_ == 0 && data[0] == 0) return true;
    ++data;
    --size;
  }
  if (NameHasNul(data, static_cast<std::uint32_t>(size / 2))) return true;
  if (size % 2 != 0) {
    halfUnit_ = true;
    halfUnitByte_ = data[size - 1];
  }
  return false;
}

void LayoutWalk::CheckFixedPart(const std::uint8_t* fixed) {
  // `position_` is where the fixed part begins.
  const std::uint64_t left = end_ - position_ - kMinEntrySize;
  if (LoadU32(fixed + kPointerSlot) != 0) {
    error_ = store_result::kBadPointerSlot;
    return;
  }
  const std::uint32_t nameLength = StoredNameLength(fixed);
  if (nameLength > left / 2) {
    error_ = store_result::kCutShort;
    return;
  }
  position_ += kMinEntrySize;
  skip_ = 2 * std::uint64_t{nameLength};
  --entriesLeft_;
}

void LayoutWalk::Feed(const std::uint8_t* data, std::size_t size) {
  if (error_ != S_OK) return;
  SumAndKeepChecksum(data, size);
  while (size > 0 && error_ == S_OK && (skip_ > 0 || entriesLeft_ > 0)) {
    if (skip_ > 0) {
      const std::size_t passed = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, size));
      if (NameBytesHaveNul(data, passed)) {
        error_ = store_result::kNulInName;
        return;
      }
      skip_ -= passed;
      position_ += passed;
      data += passed;
      size -= passed;
      continue;
    }
    if (fixedHave_ == 0 && end_ - position_ < kMinEntrySize) {
      error_ = store_result::kCutShort;
      return;
    }
    if (fixedHave_ == 0 && size >= kMinEntrySize) {
      // The usual case: the whole fixed part lies in this piece.
      CheckFixedPart(data);
      data += kMinEntrySize;
      size -= kMinEntrySize;
      continue;
    }
    const std::size_t take = std::min(size, kMinEntrySize - fixedHave_);
    std::memcpy(fixed_ + fixedHave_, data, take);
    fixedHave_ += take;
    data += take;
    size -= take;
    if (fixedHave_ == kMinEntrySize) {
      fixedHave_ = 0;
      CheckFixedPart(fixed_);
    }
  }
  // Only the checksum may follow the last entry.
  if (error_ == S_OK && entriesLeft_ == 0 && skip_ == 0 && position_ != end_) {
    error_ = store_result::kTrailingBytes;
  }
}

HRESULT LayoutWalk::Finish() const {
  if (error_ != S_OK) return error_;
  if (entriesLeft_ != 0 || skip_ != 0 || fixedHave_ != 0) return store_result::kCutShort;
  if (fed_ < end_ + kChecksumSize) return store_result::kCutShort;
  if (fed_ > end_ + kChecksumSize) return store_result::kTrailingBytes;  // it grew while read
  if (crc_.value() != LoadU32(stored_)) return store_result::kChecksumMismatch;
  return S_OK;
}

}  // namespace trelmox::vorn
