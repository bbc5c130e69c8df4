#pragma once
// Reading and writing whole ".vorn" files through the platform layer.

#include "platform/com.h"
#include "platform/wide_char.h"
#include "playlist/entry_blocks.h"

namespace trelmox {

// Reads the playlist file at `path` into `*entries`, replacing its content
// only on success. STG_E_FILENOTFOUND when the file cannot be opened (missing,
// a folder, held by a writer, no permission), STG_E_READFAULT when it cannot
// be read, STG_E_INVALIDHEADER when its bytes are not exactly a playlist
// file, E_OUTOFMEMORY when it does not fit in memory.
HRESULT ReadVornFile(const WideString& path, EntryBlocks* entries);

// Writes `entries` as the playlist file at `path`, replacing any file there
// in one step: on failure (STG_E_WRITEFAULT, E_OUTOFMEMORY) an existing file
// keeps its bytes and no temporary file is left behind.
HRESULT WriteVornFile(const WideString& path, const EntryBlocks& entries);

}  // namespace trelmox
