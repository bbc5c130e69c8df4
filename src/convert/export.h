#pragma once

#include "convert/diagnostic.h"

namespace trelmox {

// Converts the ".vorn" playlist at `source` into a text playlist at
// `destination`, both path text (platform/codepage.h). False when the store
// cannot be created, the playlist cannot be loaded, the destination cannot be
// opened, or reading an entry or writing the text fails; an existing
// destination is left untouched by every failure before it is opened, and a
// regular file by every failure at all (it is replaced whole at the end).
// Every failure reports its path and reason to `*diagnostic`.
bool ExportPlaylistToCsv(const char* source, const char* destination, Diagnostic* diagnostic);

}  // namespace trelmox
