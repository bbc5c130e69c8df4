#pragma once
// One import as a person runs it, checked whole: the status, every line on
// standard error, and what became of the playlist it would replace.

#include <string>
#include <vector>

#include "support/playlist_files.h"

namespace trelmox::testing {

// Imports `text` (as in.csv) over `old` (saved as out.vorn) in a folder of
// its own, and expects `status`, exactly `errLines` on standard error (each
// after "trelmox: in.csv: "), nothing on standard output, and then the
// entries named `names` saved, or, for a failure, the old file's bytes kept.
// `what` names the case in each failed expectation.
void ExpectImport(const std::string& what, const std::string& text, const std::vector<TestEntry>& old,
                  int status, const std::vector<std::string>& errLines, const std::vector<std::string>& names);

}  // namespace trelmox::testing
