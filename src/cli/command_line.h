#pragma once
// The command line: trelmox <srcfile> <destfile>, or trelmox --help and
// trelmox --version alone. The ".vorn" extension picks the direction; the
// other path is the text side whatever its extension.

#include <string>
#include <string_view>

namespace trelmox {

// True when the text from the last "." of the whole path to its end is
// ".vorn" in any letter case ("list.vorn.bak" and "list.vorn " are not).
bool IsPlaylistPath(std::string_view path);

// Checks the arguments (argv[0] is the tool's own name), runs the conversion
// they select and returns the exit status: 0 when it succeeded, 1 otherwise.
// A single argument "--help" or "-h" (and "/?" on Windows) appends the usage
// to `*console`, "--version" the line "trelmox <version>"; both give 0.
// Messages for wrong arguments are appended to `*console`, one per line; what
// a conversion says of a failure or a warning is appended to `*errors`, as
// one line "trelmox: <path>: <reason>".
int RunCommandLine(int argc, const char* const* argv, std::string* console, std::string* errors);

}  // namespace trelmox
