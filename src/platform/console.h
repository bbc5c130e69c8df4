#pragma once
// The tool's own words on standard output and standard error: the usage,
// the version and the one-line messages.

#include <string_view>

#include "platform/failure.h"

namespace trelmox::platform {

enum class StandardStream { kOutput, kError };

// Writes `text` whole, line feeds as they are in it. On Windows, where the
// text is path text (codepage.h), a console shows its characters as they
// are, through the console's own UTF-16 call, and a stream redirected to a
// file or a pipe takes them as UTF-8 bytes, each line feed as CR LF; a line
// that is not path text (a name quoted from a file in the ANSI code page)
// is read in the ANSI code page. Elsewhere the bytes go as they are. False, with `*failure`, when the write fails.
bool WriteToStandardStream(StandardStream stream, std::string_view text, Failure* failure);

}  // namespace trelmox::platform
