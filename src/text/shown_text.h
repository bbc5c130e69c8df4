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
// \xHH), and so are C1 controls (the bytes 0x80-0x9F that are no part of a
// UTF-8 character as \xHH, U+0080-U+009F as \uHHHH), the bidirectional
// overrides U+202A-U+202E and U+2066-U+2069 (\uHHHH) and double quotes
// (\"). At most `limit` characters long, a UTF-8 character counting one
// and an escape as the characters it is spelt with: a longer text keeps its
// beginning and its end around "...", cut between whole characters. `*cut`
// (when given) tells whether anything was left out.
std::string ShownText(std::string_view text, std::size_t limit, bool* cut = nullptr);

// ShownText between double quotes, followed by the full length in bytes
// when it was cut: "aaaa...aaa" (33554432 bytes).
std::string QuotedText(std::string_view text, std::size_t limit);

// QuotedText, every byte that is no part of a UTF-8 character escaped as
// \xHH: for a name whose bytes are not UTF-8.
std::string QuotedBytes(std::string_view text, std::size_t limit);

}  // namespace trelmox
