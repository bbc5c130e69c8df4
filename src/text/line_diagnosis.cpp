#include "text/line_diagnosis.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/strings.h"
#include "text/csv_fields.h"
#include "text/csv_reader.h"
#include "text/csv_row.h"
#include "text/number_text.h"
#include "text/shown_text.h"

namespace trelmox {

namespace {

// A field's text as a header names it: without the blanks around it, and
// without the quotes of a name typed after a blank (File, "Loops"), which a
// row would read as plain text. As other CSV readers do, the text after a
// closing quote is part of its field.
std::string HeaderText(const CsvField& field) {
  std::string text(field.content);
  text.append(field.after);
  std::string_view bare = WithoutBlanks(text);
  if (!field.quoted && bare.size() >= 2 && bare.front() == '"' && bare.back() == '"') {
    bare = bare.substr(1, bare.size() - 2);
  }
  return std::string(bare);
}

// The HeaderText of each field of a line whose fields `separator` separates.
std::vector<std::string> SplitFields(std::string_view line, char separator = ',') {
  CsvFieldReader fields(line, separator);
  std::string scratch;
  std::vector<std::string> texts;
  while (fields.More()) texts.push_back(HeaderText(fields.Next(scratch)));
  return texts;
}

// The fields of a line that is not our header hold each of our seven column
// names: in another order, or with another column among them. True, with
// the refusal that names our columns in their order in `*why`, when they do.
bool NamesOurColumnsElsewhere(const std::vector<std::string>& fields, std::string* why) {
  const bool each =
      std::all_of(kColumnNames.begin(), kColumnNames.end(), [&](std::string_view name) {
        return std::any_of(fields.begin(), fields.end(), [&](const std::string& field) {
          return platform::EqualNoCase(field, name);
        });
      });
  if (!each) return false;
  why->assign("the columns are in another order; the file needs ");
  for (const std::string_view name : kColumnNames) why->append(name).append(1, ',');
  why->pop_back();
  return true;
}

// Why a file whose fields `separator` separates is refused.
std::string SeparatorRefusal(char separator) {
  const std::string which = separator == ';' ? "semicolons"
                            : separator == '\t'
                                ? "tabs"
                                : QuotedText(std::string_view(&separator, 1), kShownValueLength);
  return "the fields are separated by " + which + "; the file needs commas";
}

// Fields separated by semicolons or tabs instead of commas: more of them
// than commas separate, and enough for a row. True, with the refusal in
// `*why`, when one of the two separates them.
bool SeparatedOtherwise(std::string_view line, std::string* why) {
  for (const char separator : {';', '\t'}) {
    const std::size_t count = SplitFields(line, separator).size();
    if (count >= kColumnNames.size() && count > SplitFields(line).size()) {
      *why = SeparatorRefusal(separator);
      return true;
    }
  }
  return false;
}

// Seven fields or more whose Size, Bounce and Style are words those columns
// know: an entry line, whatever its other fields hold.
bool HasKnownWords(const std::vector<std::string>& fields) {
  return fields.size() >= kColumnNames.size() && WordsKnown({fields[2], fields[3], fields[5]});
}

// A line that is a row once its first field is taken away, that field being
// a number: the index column a table program writes before the data.
bool BeginsWithAnIndexColumn(std::string_view line) {
  CsvFieldReader fields(line);
  std::string scratch;
  const CsvField first = fields.Next(scratch);
  if (first.end != FieldEnd::kSeparator || first.content.empty() || !first.after.empty() ||
      !std::all_of(first.content.begin(), first.content.end(), text_detail::IsDigit)) {
    return false;
  }
  CsvRow row;
  return ParseCsvText(fields.Rest(), &row);
}

// A quoted name never closed on a line too short for the rest of a row: the
// name went on past a line feed.
bool NameHoldsALineFeed(std::string_view line) {
  std::string scratch;
  const CsvField name = CsvFieldReader(line).Next(scratch);
  const auto commas =
      static_cast<std::size_t>(std::count(name.content.begin(), name.content.end(), ','));
  return name.end == FieldEnd::kNoClosingQuote && commas < kColumnNames.size() - 1;
}

}  // namespace

bool IsOurHeader(std::string_view line) {
  CsvFieldReader fields(line);
  std::string scratch;
  return std::all_of(kColumnNames.begin(), kColumnNames.end(), [&](std::string_view name) {
    return fields.More() && platform::EqualNoCase(HeaderText(fields.Next(scratch)), name);
  });
}

bool IsBeforeHeader(std::string_view text, std::string* refusal) {
  if (text.starts_with("#TYPE")) return true;
  constexpr std::string_view kSep = "sep=";
  std::string_view rest = WithoutBlanks(text);
  const bool quoted = rest.starts_with('"');
  if (quoted) rest.remove_prefix(1);
  if (rest.size() <= kSep.size() || !platform::EqualNoCase(rest.substr(0, kSep.size()), kSep)) {
    return false;
  }
  const char separator = rest[kSep.size()];
  rest.remove_prefix(kSep.size() + 1);
  if (quoted && !rest.starts_with('"')) return false;
  if (quoted) rest.remove_prefix(1);
  // A spreadsheet that saves the file again may add empty fields after it.
  if (!std::all_of(rest.begin(), rest.end(), IsEmptyFieldByte)) return false;
  if (separator != ',') *refusal = SeparatorRefusal(separator);
  return true;
}

bool FirstLineStops(std::string_view text, const std::string* parseFailure, std::string* why) {
  if (SeparatedOtherwise(text, why)) return true;
  const std::vector<std::string> fields = SplitFields(text);
  if (parseFailure != nullptr && HasKnownWords(fields)) {
    *why = *parseFailure;
    return true;
  }
  return NamesOurColumnsElsewhere(fields, why);
}

std::string WhyNoRow(const LineRead& line, const std::string& parseFailure) {
  if (line.kind == LineKind::kTooLong) return "the line is longer than 999 bytes";
  if (line.text.empty()) return "the line begins with a NUL byte";
  if (std::string why; SeparatedOtherwise(line.text, &why)) return why;
  if (IsOurHeader(line.text)) {
    return "the line is a second header line (two files joined into one?)";
  }
  if (NameHoldsALineFeed(line.text)) {
    return "File " + QuotedText(line.text.substr(1), kShownValueLength) +
           " holds a line feed, which a name cannot";
  }
  if (BeginsWithAnIndexColumn(line.text)) {
    return parseFailure +
           " (the line begins with an extra column, such as the index a table program writes;"
           " File must be the first column)";
  }
  return parseFailure;
}

bool StartsAsUtf16(platform::TextReader& in, std::string* why) {
  constexpr std::size_t kLookedAt = 16;
  const std::string_view start = in.Fill(kLookedAt);
  const std::size_t pairs = std::min(start.size(), kLookedAt) / 2;
  bool nulFirst = pairs > 0;
  bool nulSecond = pairs > 0;
  for (std::size_t i = 0; i < pairs; ++i) {
    const char first = start[2 * i];
    const char second = start[2 * i + 1];
    nulFirst = nulFirst && first == '\0' && second != '\0';
    nulSecond = nulSecond && second == '\0' && first != '\0';
  }
  const bool marked = start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF");
  if (!marked && !nulFirst && !nulSecond) return false;
  *why = "the file is UTF-16 (NUL bytes between the characters) and must be saved as UTF-8 or ANSI";
  return true;
}

}  // namespace trelmox
