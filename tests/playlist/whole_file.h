#pragma once
// Whole files checked and decoded in memory, for tests that hold a file's
// bytes rather than a file: the store itself only ever reads a file through
// ReadVornFile, which checks it piece by piece as it arrives.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "playlist/entry_blocks.h"
#include "playlist/vorn_format.h"

namespace trelmox::testing {

// Checks a whole file strictly: header, every entry's bounds, pointer slot
// and name, no trailing bytes, and the checksum.
inline vorn::DecodeError ParseFile(std::span<const std::uint8_t> file, vorn::Layout* layout) {
  vorn::FileCheck check(file);
  check.Advance(file.size());
  return check.Finish(layout);
}

// Parses the `size` bytes at `file` and, when they are a playlist file, makes
// them the store of `*entries` (replacing its content) without copying.
// `*entries` is untouched on failure.
inline vorn::DecodeError DecodeFile(std::unique_ptr<std::uint8_t[]> file, std::size_t size,
                                    EntryBlocks* entries) {
  vorn::Layout layout;
  const vorn::DecodeError error = ParseFile({file.get(), size}, &layout);
  if (error != vorn::DecodeError::kNone) return error;
  entries->Adopt(std::move(file), layout.entriesBegin, layout.entriesEnd, layout.count);
  return vorn::DecodeError::kNone;
}

}  // namespace trelmox::testing
