#pragma once
// What a line the row reader does not take as a row says about the file: our
// header, the separator line that spreadsheets write before a header, fields
// separated by something else than commas, our columns in another order, and
// the likely cause of a line that is no row. The row loop decides what each
// means for the reading; these say what the line is and why.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/line_reader.h"

namespace trelmox {

// Our header: its first seven fields are our column names, in any letter
// case, quoted or not, blanks around them aside, whatever follows them.
bool IsOurHeader(std::string_view line);

// A separator line, "sep=<byte>" quoted or not, as a spreadsheet writes it
// before the header to say what separates the fields; `*separator` becomes
// that byte.
bool IsSeparatorLine(std::string_view text, char* separator);

// Why a file whose fields `separator` separates is refused.
std::string SeparatorRefusal(char separator);

// The first line with content, when it is neither our header nor a row whose
// words are all known: true, with the refusal in `*why`, when it stops the
// reading (fields separated otherwise, our columns in another order, or
// known words in a line that `parseFailure` says is no row); false when it
// is taken as another program's header. `parseFailure` is null when the line
// is a row.
bool FirstLineStops(std::string_view text, const std::string* parseFailure, std::string* why);

// Why a line is no row, with its likely cause where the line alone makes it
// plain; `parseFailure` is what the row reader said of it.
std::string WhyNoRow(const LineRead& line, const std::string& parseFailure);

// UTF-16 read byte by byte, judged from the first bytes of the input: a
// UTF-16 byte-order mark, or a NUL byte beside each character.
bool LooksLikeUtf16(std::string_view start);

// How many bytes of the input's start LooksLikeUtf16 looks at.
inline constexpr std::size_t kUtf16LookedAt = 16;

}  // namespace trelmox
