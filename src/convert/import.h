#pragma once

#include "convert/diagnostic.h"

namespace trelmox {

// Converts the text playlist at `source` into a ".vorn" playlist at
// `destination` (both narrow paths in the ANSI code page). The first line is
// taken as the header; rows are read up to the first line that is not a row
// and saved. False, with the destination untouched, when the store cannot be
// created, the source cannot be opened or read, an entry cannot be added, or
// the save fails.
// Every failure reports its path and reason to `*diagnostic`.
bool ImportCsvToPlaylist(const char* source, const char* destination, Diagnostic* diagnostic);

}  // namespace trelmox
