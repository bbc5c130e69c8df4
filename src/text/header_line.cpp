#include "text/header_line.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/strings.h"
#include "text/shown_text.h"

namespace trelmox {

namespace {

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The number of `separator` bytes outside double quotes.
std::size_t CountOutsideQuotes(std::string_view line, char separator) {
  std::size_t count = 0;
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == separator && !quoted) ++count;
  }
  return count;
}

}  // namespace

std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  bool fieldStart = true;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (fieldStart && !quoted && IsBlank(c)) continue;
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"' && (quoted || fieldStart)) {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.back() = std::string(TrimBlanks(fields.back()));
      fields.emplace_back();
      fieldStart = true;
      continue;
    } else {
      fields.back() += c;
    }
    fieldStart = false;
  }
  fields.back() = std::string(TrimBlanks(fields.back()));
  return fields;
}

bool IsOurHeader(std::string_view text) {
  const std::vector<std::string> fields = SplitFields(text);
  if (fields.size() < kColumnNames.size()) return false;
  for (std::size_t i = 0; i < kColumnNames.size(); ++i) {
    if (!platform::EqualNoCase(fields[i], kColumnNames[i])) return false;
  }
  return true;
}

bool NamesOurColumnsElsewhere(std::string_view text) {
  const std::vector<std::string> fields = SplitFields(text);
  const bool each = std::all_of(kColumnNames.begin(), kColumnNames.end(), [&](std::string_view name) {
    return std::any_of(fields.begin(), fields.end(),
                       [&](const std::string& field) { return platform::EqualNoCase(field, name); });
  });
  return each && !IsOurHeader(text);
}

bool IsSeparatorLine(std::string_view text, char* separator) {
  constexpr std::string_view kSep = "sep=";
  std::string_view rest = TrimBlanks(text);
  const bool quoted = rest.starts_with('"');
  if (quoted) rest.remove_prefix(1);
  if (rest.size() <= kSep.size() || !platform::EqualNoCase(rest.substr(0, kSep.size()), kSep)) return false;
  *separator = rest[kSep.size()];
  rest.remove_prefix(kSep.size() + 1);
  if (quoted && !rest.starts_with('"')) return false;
  if (quoted) rest.remove_prefix(1);
  // A spreadsheet that saves the file again may add empty fields after it.
  return std::all_of(rest.begin(), rest.end(), IsEmptyFieldByte);
}

bool IsTypeLine(std::string_view text) { return text.starts_with("#TYPE"); }

bool SeparatedBy(std::string_view line, char separator) {
  constexpr std::size_t kSeparatorsOfARow = 6;
  const std::size_t count = CountOutsideQuotes(line, separator);
  return count >= kSeparatorsOfARow && count > CountOutsideQuotes(line, ',');
}

std::string SeparatorRefusal(char separator) {
  const std::string which = separator == ';'    ? "semicolons"
                            : separator == '\t' ? "tabs"
                                                : QuotedText(std::string_view(&separator, 1), kShownValueLength);
  return "the fields are separated by " + which + "; the file needs commas";
}

bool LooksLikeUtf16(std::string_view start) {
  if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) return true;
  const std::size_t pairs = std::min(start.size(), kUtf16LookedAt) / 2;
  if (pairs == 0) return false;
  bool nulFirst = true;
  bool nulSecond = true;
  for (std::size_t i = 0; i < pairs; ++i) {
    const char first = start[2 * i];
    const char second = start[2 * i + 1];
    nulFirst = nulFirst && first == '\0' && second != '\0';
    nulSecond = nulSecond && second == '\0' && first != '\0';
  }
  return nulFirst || nulSecond;
}

}  // namespace trelmox
