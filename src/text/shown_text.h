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

// `text` with control characters escaped (\n, \r, \t, \xHH), at most
// `limit` characters long: a longer text keeps its beginning and its end
// around "...", cut between whole UTF-8 characters. `*cut` (when given)
// tells whether anything was left out.
std::string ShownText(std::string_view text, std::size_t limit, bool* cut = nullptr);

// ShownText between double quotes, followed by the full length when it was
// cut: "aaaa...aaa" (33554432 bytes).
std::string QuotedText(std::string_view text, std::size_t limit);

}  // namespace trelmox
