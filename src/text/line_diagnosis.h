#pragma once
// Lines that are no row, and what they say about the file: headers, a
// spreadsheet's separator line, another separator, UTF-16, the likely cause
// of a defect. The row loop decides what each means for the reading.

#include <string>
#include <string_view>

#include "text/line_reader.h"

namespace trelmox {

// Our header: its first seven fields are our column names, in any letter
// case, quoted or not, blanks around them aside, whatever follows them.
bool IsOurHeader(std::string_view line);

// A line another program writes before the header: a shell's "#TYPE" line,
// or a spreadsheet's "sep=<byte>", quoted or not, which says what separates
// the fields. When that is no comma, `*refusal` says why the file is refused.
bool IsBeforeHeader(std::string_view text, std::string* refusal);

// The first line with content, neither our header nor a row of known words:
// true, with the refusal in `*why`, when its fields are separated otherwise,
// name our columns in another order, or hold known words in what is no row
// (`parseFailure` says why; null for a row); false: another program's header.
bool FirstLineStops(std::string_view text, const std::string* parseFailure, std::string* why);

// Why a line is no row, with its likely cause where the line alone makes it
// plain; `parseFailure` is what the row reader said of it.
std::string WhyNoRow(const LineRead& line, const std::string& parseFailure);

// UTF-16 read byte by byte, judged from the first bytes of the input: a
// UTF-16 byte-order mark, or a NUL byte beside each character. True, with
// the refusal in `*why`, when the input is.
bool StartsAsUtf16(platform::TextReader& in, std::string* why);

}  // namespace trelmox
