/*
 * Judges the first lines of a text playlist as a whole. SplitFields turns a line into trimmed
 * field texts through CsvFieldReader, and IsOurHeader and NamesOurColumnsElsewhere compare those
 * texts with kColumnNames in any letter case. SeparatedOtherwise splits the same line by
 * semicolons and by tabs and compares the field counts with a comma split. IsSeparatorLine and
 * LooksLikeUtf16 look at the raw text instead.
 */
#include "text/header_line.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/strings.h"
#include "text/csv_fields.h"
#include "text/csv_row.h"
#include "text/shown_text.h"

namespace trelmox {

namespace {

// A field's text as a header names it: without the blanks around it, and
// without the quotes of a name typed after a blank (File, "Loops"), which a
// row would read as plain text.
std::string HeaderText(const CsvField& field) {
  std::string text(field.content);
  // The text after a closing quote is appended, so it stays part of the same field.
  text.append(field.after);
  std::string_view bare = WithoutBlanks(text);
  // An unquoted field that still starts and ends with a quote had a blank before its opening
  // quote, as in File, "Loops"; those two quotes are dropped.
  if (!field.quoted && bare.size() >= 2 && bare.front() == '"' && bare.back() == '"') {
    bare = bare.substr(1, bare.size() - 2);
  }
  return std::string(bare);
}

}  // namespace

std::vector<std::string> SplitFields(std::string_view line, char separator) {
  CsvFieldReader fields(line, separator);
  std::string scratch;
  std::vector<std::string> texts;
  while (fields.More()) texts.push_back(HeaderText(fields.Next(scratch)));
  return texts;
}

bool IsOurHeader(const std::vector<std::string>& fields) {
  // Fewer than seven fields cannot be our header. Extra fields after the seventh are allowed,
  // since only the first seven are compared.
  if (fields.size() < kColumnNames.size()) return false;
  for (std::size_t i = 0; i < kColumnNames.size(); ++i) {
    if (!platform::EqualNoCase(fields[i], kColumnNames[i])) return false;
  }
  return true;
}

bool NamesOurColumnsElsewhere(const std::vector<std::string>& fields, std::string* why) {
  const bool each =
      std::all_of(kColumnNames.begin(), kColumnNames.end(), [&](std::string_view name) {
        return std::any_of(fields.begin(), fields.end(), [&](const std::string& field) {
          return platform::EqualNoCase(field, name);
        });
      });
  // Holding every name in exactly our order is our header, not a misordering, so that case gives
  // false.
  if (!each || IsOurHeader(fields)) return false;
  why->assign("the columns are in another order; the file needs ");
  for (const std::string_view name : kColumnNames) why->append(name).append(1, ',');
  // Drops the comma appended after the last name.
  why->pop_back();
  return true;
}

bool IsSeparatorLine(std::string_view text, char* separator) {
  constexpr std::string_view kSep = "sep=";
  std::string_view rest = WithoutBlanks(text);
  const bool quoted = rest.starts_with('"');
  if (quoted) rest.remove_prefix(1);
  // The rest must be longer than "sep=" so that a separator byte follows it.
  if (rest.size() <= kSep.size() || !platform::EqualNoCase(rest.substr(0, kSep.size()), kSep)) {
    return false;
  }
  *separator = rest[kSep.size()];
  rest.remove_prefix(kSep.size() + 1);
  // A line that opened with a quote must close it right after the separator byte.
  if (quoted && !rest.starts_with('"')) return false;
  if (quoted) rest.remove_prefix(1);
  // A spreadsheet that saves the file again may add empty fields after it.
  return std::all_of(rest.begin(), rest.end(), IsEmptyFieldByte);
}

bool SeparatedOtherwise(std::string_view line, std::string* why) {
  for (const char separator : {';', '\t'}) {
    const std::size_t count = SplitFields(line, separator).size();
    // For example, a;b;c;d;e;f;g gives seven fields by semicolons and one by commas, so it is
    // refused. Semicolons are tried before tabs.
    if (count >= kColumnNames.size() && count > SplitFields(line).size()) {
      *why = SeparatorRefusal(separator);
      return true;
    }
  }
  return false;
}

std::string SeparatorRefusal(char separator) {
  const std::string which = separator == ';' ? "semicolons"
                            : separator == '\t'
                                ? "tabs"
                                : QuotedText(std::string_view(&separator, 1), kShownValueLength);
  return "the fields are separated by " + which + "; the file needs commas";
}

bool LooksLikeUtf16(std::string_view start) {
  if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) return true;
  // Looks at no more than the first 16 bytes as 8 pairs; an odd last byte is ignored.
  const std::size_t pairs = std::min(start.size(), kUtf16LookedAt) / 2;
  if (pairs == 0) return false;
  bool nulFirst = true;
  bool nulSecond = true;
  for (std::size_t i = 0; i < pairs; ++i) {
    const char first = start[2 * i];
    const char second = start[2 * i + 1];
    // nulFirst holds while every pair is a NUL then a non-NUL byte, and nulSecond holds for the
    // reverse. For example, "F\0i\0" keeps only nulSecond.
    nulFirst = nulFirst && first == '\0' && second != '\0';
    nulSecond = nulSecond && second == '\0' && first != '\0';
  }
  return nulFirst || nulSecond;
}

}  // namespace trelmox
