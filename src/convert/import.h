#pragma once

#include "convert/diagnostic.h"

namespace trelmox {

// Converts the text playlist at `source` into a ".vorn" playlist at
// `destination` (both narrow paths in the ANSI code page). Rows are read as
// ReadCsvRows reads them, up to the first line that is not a row, and saved.
// False, with the destination untouched, when the store cannot be created,
// the source cannot be opened or read, an entry cannot be added, no line
// with content gave an entry, or the save fails.
// Every failure reports its path and reason to `*diagnostic`, after the
// notes on lines the reading did not take as written.
bool ImportCsvToPlaylist(const char* source, const char* destination, Diagnostic* diagnostic);

}  // namespace trelmox
