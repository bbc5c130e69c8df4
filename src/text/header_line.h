#pragma once
// What the first lines of a text playlist say about the file as a whole:
// our header, our columns in another order, the separator line that
// spreadsheets write before a header, fields separated by something else
// than commas, and UTF-16.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace trelmox {

// The text of each field of a line whose fields `separator` separates, as
// CSV readers take it, without the blanks around it: the text after a
// closing quote is part of its field, and a field quoted after a blank loses
// its quotes.
std::vector<std::string> SplitFields(std::string_view line, char separator = ',');

// Our header, by its SplitFields: its first seven fields are our column
// names, in any letter case, quoted or not, blanks around them aside,
// whatever follows them.
bool IsOurHeader(const std::vector<std::string>& fields);

// A line whose SplitFields hold each of our seven column names, though not
// as our header has them: in another order, or with another column among
// them. True, with the refusal that names our columns in their order in
// `*why`, when the line is one.
bool NamesOurColumnsElsewhere(const std::vector<std::string>& fields, std::string* why);

// A separator line, "sep=<byte>" quoted or not, as a spreadsheet writes it
// before the header to say what separates the fields; `*separator` becomes
// that byte.
bool IsSeparatorLine(std::string_view text, char* separator);

// Fields separated by semicolons or tabs instead of commas: more of them
// than commas separate, and enough for a row. True, with the refusal
// (SeparatorRefusal) in `*why`, when one of the two separates them.
bool SeparatedOtherwise(std::string_view line, std::string* why);

// Why a file whose fields `separator` separates is refused.
std::string SeparatorRefusal(char separator);

// UTF-16 read byte by byte, judged from the first bytes of the input: a
// UTF-16 byte-order mark, or a NUL byte beside each character.
bool LooksLikeUtf16(std::string_view start);

// How many bytes of the input's start LooksLikeUtf16 looks at.
inline constexpr std::size_t kUtf16LookedAt = 16;

}  // namespace trelmox
