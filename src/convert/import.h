#pragma once

#include "convert/diagnostic.h"

namespace trelmox {

// Converts the text playlist at `source` into a ".vorn" playlist at
// `destination`, both path text (platform/codepage.h), every entry of it or
// nothing: rows are read as ReadCsvRows reads them and saved only when
// the reading reached the end of the input. False, with the destination
// untouched, when the store cannot be created, the source cannot be opened
// or read, a line stops the reading, an entry cannot be added, the input is
// empty or gave no entry after a header not ours, or the save fails.
// Every failure reports its path and reason to `*diagnostic`, after the
// notes on lines the reading did not take as written.
bool ImportCsvToPlaylist(const char* source, const char* destination, Diagnostic* diagnostic);

}  // namespace trelmox
