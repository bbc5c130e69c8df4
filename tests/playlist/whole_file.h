#pragma once
// Whole files checked and decoded in memory, for tests that hold a file's
// bytes rather than a file: the store itself only ever reads a file through
// VornReader, which checks it piece by piece as it arrives, with the same
// header check and walk.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "playlist/entry_blocks.h"
#include "playlist/vorn_format.h"

namespace trelmox::testing {

// Checks a whole file strictly: header, every entry's bounds, pointer slot
// and name, no trailing bytes, and the checksum. The bytes after the header
// reach the walk in pieces of `piece` bytes; `*count` is the header's count.
inline HRESULT CheckFile(std::span<const std::uint8_t> file, std::size_t piece,
                         std::uint32_t* count) {
  const std::size_t headerBytes = std::min(file.size(), vorn::kHeaderSize);
  const HRESULT header = vorn::CheckHeader(file.first(headerBytes), file.size(), count);
  if (header != S_OK) return header;
  vorn::LayoutWalk walk(file.data(), file.size(), *count);
  for (std::size_t at = vorn::kHeaderSize; at < file.size(); at += piece)
    walk.Feed(file.data() + at, std::min(piece, file.size() - at));
  return walk.Finish();
}

// Parses the `size` bytes at `file` and, when they are a playlist file, makes
// them the store of `*entries` (replacing its content) without copying.
// `*entries` is untouched on failure.
inline HRESULT DecodeFile(std::unique_ptr<std::uint8_t[]> file, std::size_t size,
                          EntryBlocks* entries) {
  std::uint32_t count = 0;
  const HRESULT error = CheckFile({file.get(), size}, size, &count);
  if (error != S_OK) return error;
  entries->Adopt(std::move(file), vorn::kHeaderSize, size - vorn::kChecksumSize, count);
  return S_OK;
}

}  // namespace trelmox::testing
