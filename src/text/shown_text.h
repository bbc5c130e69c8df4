#pragma once
// Input as a message shows it. Names, values and paths come from files and
// command lines of any length and content; a message must stay one short
// line whatever they hold.

#include <cstddef>
#include <string>
#include <string_view>

namespace trelmox {

// How many characters of a name, a field's value or a path a message shows.
inline constexpr std::size_t kShownNameLength = 60;
inline constexpr std::size_t kShownValueLength = 40;
inline constexpr std::size_t kShownPathLength = 160;

// `text` as a message shows it: control characters escaped (\n, \r, \t,
// \xHH), and so is every byte that is no part of a UTF-8 character (\xHH),
// so that a message is UTF-8 throughout and a terminal never receives a
// stray byte; C1 controls (U+0080-U+009F), which terminals obey, the
// bidirectional overrides U+202A-U+202E and U+2066-U+2069, which reorder the
// line, and the byte-order mark U+FEFF, which is invisible, are escaped as
// \uHHHH; double quotes as \". At most `limit` characters long, a UTF-8
// character counting one and an escape as the characters it is spelt with:
// a longer text keeps its beginning and its end around "...", cut between
// whole characters. `*cut` (when given) tells whether anything was left out.
std::string ShownText(std::string_view text, std::size_t limit, bool* cut = nullptr);

// A value read from a text that does not say its encoding, between double
// quotes: read as the import reads such a value (codepage.h,
// UnmarkedToUtf8), so that a name in the ANSI code page shows as its
// characters, and then shown as ShownText shows it, followed by the full
// length in bytes when it was cut: "aaaa...aaa" (33554432 bytes).
std::string QuotedText(std::string_view text, std::size_t limit);

// QuotedText of bytes as they are, read in no code page: for a value that
// is known to be no text of the system's (a name that breaks the UTF-8 its
// file declares).
std::string QuotedBytes(std::string_view text, std::size_t limit);

}  // namespace trelmox
