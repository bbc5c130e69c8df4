#pragma once
// Small helpers shared by the playlist tests: items with every byte chosen,
// comparison of records, and whole files encoded in memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/wide_char.h"
#include "playlist/crc32.h"
#include "playlist/entry_blocks.h"
#include "playlist/playlist_item.h"
#include "playlist/vorn_format.h"
#include "whole_file.h"

// A UTF-16 literal of the platform's WideChar type.
#ifdef _WIN32
#define WIDE(text) L##text
#else
#define WIDE(text) u##text
#endif

namespace trelmox::testing {

// An item whose every byte differs from its neighbours and from other seeds'
// items; the named fields get readable values. fileName stays null.
inline PlaylistItem PatternItem(std::uint8_t seed) {
  PlaylistItem item;
  auto* bytes = reinterpret_cast<std::uint8_t*>(&item);
  for (std::size_t i = 0; i < sizeof item; ++i)
    bytes[i] = static_cast<std::uint8_t>(std::size_t{seed} * 31 + i * 7 + 1);
  item.fileName = nullptr;
  item.loops = -1000 - seed;
  item.volume = 50 + seed;
  item.scale = 0.25f * static_cast<float>(seed + 1);
  item.speed = -1.5f - static_cast<float>(seed);
  return item;
}

// The record bytes an item carries through the store: all but the pointer,
// which on 64-bit builds also covers bytes 60..63.
inline bool SameRecord(const PlaylistItem& a, const PlaylistItem& b) {
  const auto* x = reinterpret_cast<const std::uint8_t*>(&a);
  const auto* y = reinterpret_cast<const std::uint8_t*>(&b);
  constexpr std::size_t kPointerEnd = 56 + sizeof(WideChar*);
  return std::memcmp(x, y, 56) == 0 &&
         std::memcmp(x + kPointerEnd, y + kPointerEnd, 96 - kPointerEnd) == 0;
}

inline void AppendEntry(EntryBlocks* entries, const PlaylistItem& item, WideStringView name) {
  std::size_t size = 0;
  ASSERT_TRUE(vorn::EntrySizeFor(name.size(), &size));
  std::uint8_t* out = entries->Insert(entries->count(), size);
  ASSERT_NE(out, nullptr);
  vorn::EncodeEntry(item, name, out);
}

// `bytes` with its last four bytes replaced by the checksum of the others,
// so that a test reaches the checks behind the checksum.
inline std::vector<std::uint8_t> WithChecksum(std::vector<std::uint8_t> bytes) {
  Crc32 crc;
  crc.Update(bytes.data(), bytes.size() - 4);
  const std::uint32_t value = crc.value();
  for (int i = 0; i < 4; ++i)
    bytes[bytes.size() - 4 + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(value >> (8 * i));
  return bytes;
}

// The whole file for `entries`, put together plainly: the header, the
// entries' bytes, the checksum of both.
inline std::vector<std::uint8_t> EncodeToBytes(const EntryBlocks& entries) {
  std::vector<std::uint8_t> bytes(vorn::kHeaderSize);
  vorn::EncodeHeader(entries.count(), bytes.data());
  for (std::size_t i = 0; i < entries.run_count(); ++i) {
    bytes.insert(bytes.end(), entries.run(i).begin(), entries.run(i).end());
  }
  bytes.resize(bytes.size() + vorn::kChecksumSize);
  return WithChecksum(std::move(bytes));
}

// Decodes a copy of `bytes` into `*entries`.
inline HRESULT DecodeBytes(const std::vector<std::uint8_t>& bytes, EntryBlocks* entries) {
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size() + 1]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return DecodeFile(std::move(copy), bytes.size(), entries);
}

inline void PutU32(std::vector<std::uint8_t>* bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    (*bytes)[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace trelmox::testing
