#include "text/csv_rows.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "text/csv_reader.h"
#include "text/number_text.h"

namespace trelmox {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

constexpr std::string_view kUtf16 =
    "the file is UTF-16 (NUL bytes between the characters) and must be saved as UTF-8 or ANSI";

// Skips a UTF-8 byte-order mark at the very start. The bytes of a start that
// proves to be no mark belong to the first line: they go to the front of
// `buffer`, and their count is returned.
std::size_t SkipByteOrderMark(platform::TextReader& in, LineBuffer& buffer, bool* found) {
  std::size_t matched = 0;
  while (matched < kUtf8Mark.size() &&
         in.Peek() == static_cast<unsigned char>(kUtf8Mark[matched])) {
    buffer[matched++] = static_cast<char>(in.Get());
  }
  *found = matched == kUtf8Mark.size();
  return *found ? 0 : matched;
}

// A UTF-16 text read byte by byte: a UTF-16 byte-order mark, or a NUL byte
// beside every character of the line's beginning.
bool LooksLikeUtf16(std::string_view raw) {
  if (raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF")) return true;
  constexpr std::size_t kPairsLookedAt = 8;
  const std::size_t pairs = std::min(raw.size() / 2, kPairsLookedAt);
  if (pairs < 2) return false;
  bool nulFirst = true;
  bool nulSecond = true;
  for (std::size_t i = 0; i < pairs; ++i) {
    const char first = raw[2 * i];
    const char second = raw[2 * i + 1];
    nulFirst = nulFirst && first == '\0' && second != '\0';
    nulSecond = nulSecond && second == '\0' && first != '\0';
  }
  return nulFirst || nulSecond;
}

// Fields separated by semicolons, as spreadsheets write CSV where the comma
// is the decimal point: more semicolons than commas, and enough for a row.
bool SeparatedBySemicolons(std::string_view line) {
  constexpr auto kSeparatorsOfARow = 6;
  const auto semicolons = std::count(line.begin(), line.end(), ';');
  return semicolons >= kSeparatorsOfARow && semicolons > std::count(line.begin(), line.end(), ',');
}

// A line that is a row once its first field is taken away, that field being
// a number: the index column a table program writes before the data.
bool BeginsWithAnIndexColumn(std::string_view line) {
  const std::size_t comma = line.find(',');
  if (comma == 0 || comma == std::string_view::npos) return false;
  const std::string_view first = line.substr(0, comma);
  if (!std::all_of(first.begin(), first.end(), text_detail::IsDigit)) return false;
  CsvRow row;
  return ParseCsvText(line.substr(comma + 1), &row);
}

// Why a line is no row, with its likely cause where the line makes it plain.
std::string WhyNoRow(const LineRead& line, const std::string& parseFailure, bool beganWithNul) {
  switch (line.kind) {
    case LineKind::kTooLong:
      return "the line is longer than 999 bytes";
    case LineKind::kEmpty:
      return line.raw.empty() && !beganWithNul ? "the line is empty"
                                               : "the line begins with a NUL byte";
    case LineKind::kText:
    case LineKind::kEnd:
      break;
  }
  if (SeparatedBySemicolons(line.text)) {
    return "the fields are separated by semicolons; the file needs commas";
  }
  if (BeginsWithAnIndexColumn(line.text)) {
    return parseFailure +
           " (the line begins with an extra column, such as the index a table program writes;"
           " File must be the first column)";
  }
  return parseFailure;
}

}  // namespace

bool ReadCsvRows(platform::TextReader& in, const RowVisitor& visit, RowsRead* read) {
  *read = RowsRead{};
  LineBuffer buffer;
  LineEnds ends = LineEnds::kUndecided;
  const std::size_t carried = SkipByteOrderMark(in, buffer, &read->utf8);
  // Where the code page is UTF-8 already, the text is read as UTF-8 anyway.
  if (!read->utf8 && !platform::AnsiCodePageIsUtf8()) read->utf8 = in.Utf8WithoutMark();
  // The number of the line the next read starts in: a read that stops
  // without its line end (an empty line, an overlong one) leaves it.
  RowOrigin origin{1, read->utf8};
  CsvRow row;
  const auto take = [&] {
    if (!visit(row, origin)) {
      read->end = RowsEnd::kRefused;
      return false;
    }
    ++read->rows;
    return true;
  };

  // The first line is the header unless it is a row; a header never is one,
  // its Loops column being a word.
  const LineRead first = ReadLineFrom(in, buffer, &ends, carried);
  const bool utf16 = LooksLikeUtf16(first.raw);
  // A first line that begins with a NUL byte stops the reading in that line,
  // with its characters already read.
  const bool firstBeganWithNul = first.kind == LineKind::kEmpty && !first.raw.empty();
  if (first.kind == LineKind::kText) {
    if (ParseCsvText(first.text, &row) && !take()) return false;
    ++origin.line;
  }

  std::string why;
  for (;;) {
    const LineRead line = ReadLineFrom(in, buffer, &ends);
    if (line.kind == LineKind::kEnd) break;
    if (line.kind == LineKind::kText && ParseCsvText(line.text, &row, &why)) {
      if (!take()) return false;
      ++origin.line;
      continue;
    }
    // Not an entry line. Blank lines at the end are no loss; anything else
    // from here on is, and the caller hears of it.
    const bool stoppedInFirst = firstBeganWithNul && origin.line == 1;
    if (!stoppedInFirst && line.IsBlank() && RestIsBlank(in)) break;
    if (in.Failed()) break;
    read->end = RowsEnd::kStopped;
    // A UTF-16 file gives no row at all; what stops it is its encoding.
    read->stop = "line " + std::to_string(origin.line) + ": " +
                 (utf16 && read->rows == 0 ? std::string(kUtf16) : WhyNoRow(line, why, stoppedInFirst));
    return true;
  }
  // A read error is not the end of the input.
  if (in.Failed()) {
    read->end = RowsEnd::kReadError;
    return false;
  }
  return true;
}

}  // namespace trelmox
