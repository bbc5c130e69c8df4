#pragma once
// The tool's own words on standard output and standard error: the usage,
// the version and the one-line messages.

#include <memory>
#include <string_view>

#include "platform/failure.h"
#include "platform/file.h"
#include "platform/stream/byte_stream.h"

namespace trelmox::platform {

enum class StandardStream { kOutput, kError };

// Writes `text` whole, line feeds as they are in it. On Windows, where the
// text is path text (codepage.h), a console shows its characters as they
// are, through the console's own UTF-16 call, and a stream redirected to a
// file or a pipe takes them as UTF-8 bytes, each line feed as CR LF.
// Elsewhere the bytes go as they are. False, with `*failure`, when the
// write fails.
bool WriteToStandardStream(StandardStream stream, std::string_view text, Failure* failure);

// Closes standard output once the tool has said everything there: a write
// that the system fails only on closing (a full disk behind a network file
// system) fails the run as a failed write does. False, with `*failure`,
// when closing fails.
bool CloseStandardOutput(Failure* failure);

// When `*file` is a console window (only on Windows: a POSIX terminal takes
// bytes as they are), takes it into a sink that shows the text written to
// it as characters: UTF-8 after a byte-order mark, the ANSI code page
// without one, as an export writes it; each line once it is complete.
// False, and `*file` untouched, for anything else.
bool ConsoleSinkFor(File* file, std::unique_ptr<ByteSink>* sink);

}  // namespace trelmox::platform
