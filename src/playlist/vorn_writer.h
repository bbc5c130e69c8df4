#pragma once
// Writing whole ".vorn" files through the platform layer (vorn_reader.h
// reads them).

#include "platform/com.h"
#include "platform/wide_char.h"
#include "playlist/entry_blocks.h"

namespace trelmox {

// Writes `entries` as the playlist file at `path`, replacing any file there
// in one step: on failure (a result of store_results.h, or E_OUTOFMEMORY)
// an existing file keeps its bytes and no temporary file is left behind.
HRESULT WriteVornFile(const WideString& path, const EntryBlocks& entries);

}  // namespace trelmox
