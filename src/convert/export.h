#pragma once

#include "convert/diagnostic.h"

namespace trelmox {

// Converts the ".vorn" playlist at `source` into a text playlist at
// `destination`, both path text (platform/codepage.h). False when the store
// cannot be created, the playlist cannot be loaded, the destination cannot be
// opened, or reading an entry or writing the text fails. A regular file is
// left as it was by every failure (it is replaced whole at the end);
// standard output, a device, a pipe or a FIFO gets nothing unless every
// entry can be written. Every failure reports its path and reason to
// `*diagnostic`, but for a write to a pipe whose reader has gone, which
// fails silently.
bool ExportPlaylistToCsv(const char* source, const char* destination, Diagnostic* diagnostic);

}  // namespace trelmox
