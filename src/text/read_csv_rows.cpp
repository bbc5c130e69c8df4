#include "text/read_csv_rows.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/strings.h"
#include "text/csv_reader.h"
#include "text/number_text.h"
#include "text/shown_text.h"
#include "text/speed_text.h"

namespace trelmox {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

constexpr std::string_view kUtf16 =
    "the file is UTF-16 (NUL bytes between the characters) and must be saved as UTF-8 or ANSI";

constexpr std::array<std::string_view, 7> kColumnNames = {"File",     "Loops", "Size", "Bounce",
                                                          "Volume %", "Style", "Speed"};

// Skips a UTF-8 byte-order mark at the very start; the bytes of a start that
// proves to be no mark stay, the first line's.
bool SkipByteOrderMark(platform::TextReader& in) {
  if (!in.Fill(kUtf8Mark.size()).starts_with(kUtf8Mark)) return false;
  in.Skip(kUtf8Mark.size());
  return true;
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

// The fields of a line as a CSV reader splits them, leniently: a field that
// begins with a double quote runs to the quote that no second one follows.
std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  bool fieldStart = true;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"' && (quoted || fieldStart)) {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
      fieldStart = true;
      continue;
    } else {
      fields.back() += c;
    }
    fieldStart = false;
  }
  return fields;
}

// Our header: the first seven fields are our column names, in any letter
// case, quoted or not, whatever follows them.
bool IsOurHeader(std::string_view text) {
  const std::vector<std::string> fields = SplitFields(text);
  if (fields.size() < kColumnNames.size()) return false;
  for (std::size_t i = 0; i < kColumnNames.size(); ++i) {
    if (!platform::EqualNoCase(fields[i], kColumnNames[i])) return false;
  }
  return true;
}

// A line of seven fields or more whose Size, Bounce and Style are words
// those columns know: an entry line, whatever its other fields hold.
bool HasKnownWords(std::string_view text) {
  const std::vector<std::string> fields = SplitFields(text);
  if (fields.size() < kColumnNames.size()) return false;
  CsvRow row;
  RowRemarks remarks;
  const std::string known = "f,1," + fields[2] + "," + fields[3] + ",1," + fields[5] + ",1";
  return ParseCsvText(known, &row, nullptr, &remarks) && remarks.unknownWord.empty();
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

// Fields separated by `separator` instead of commas: more of them than
// commas, outside quoted fields, and enough for a row.
bool SeparatedBy(std::string_view line, char separator) {
  constexpr std::size_t kSeparatorsOfARow = 6;
  const std::size_t count = CountOutsideQuotes(line, separator);
  return count >= kSeparatorsOfARow && count > CountOutsideQuotes(line, ',');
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

// A quoted name never closed on a line too short for the rest of a row: the
// name went on past a line feed.
bool NameHoldsALineFeed(std::string_view line) {
  constexpr std::size_t kCommasAfterTheName = 6;
  return line.starts_with('"') && line.find('"', 1) == std::string_view::npos &&
         static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) < kCommasAfterTheName;
}

// Why a line after the first is no row, with its likely cause where the
// line makes it plain.
std::string WhyNoRow(const LineRead& line, const std::string& parseFailure) {
  if (line.kind == LineKind::kTooLong) return "the line is longer than 999 bytes";
  if (line.raw.empty()) return "the line is empty";
  if (line.text.empty()) return "the line begins with a NUL byte";
  if (SeparatedBy(line.text, ';')) return "the fields are separated by semicolons; the file needs commas";
  if (SeparatedBy(line.text, '\t')) return "the fields are separated by tabs; the file needs commas";
  if (IsOurHeader(line.text)) return "the line is a second header line (two files joined into one?)";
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

// The text after a lone CR that follows a row's speed, when anything but
// blanks follows it: a row joined to this one by a lone CR, in a file whose
// lines end otherwise. No value holds such a CR: it ends the line there.
std::string_view JoinedRest(std::string_view tail) {
  const std::size_t cr = tail.find('\r');
  if (cr == std::string_view::npos) return {};
  const std::string_view rest = tail.substr(cr + 1);
  return rest.find_first_not_of(" \t\r,") == std::string_view::npos ? std::string_view() : rest;
}

// An unquoted speed written with a decimal comma: a whole number followed
// by a comma and digits, as in 1,25 (a speed with a point or an exponent
// has its fraction, and digits after it are another column).
bool FollowedByADecimalComma(const RowRemarks& remarks) {
  const std::string_view tail = remarks.tail;
  return !remarks.speed.empty() && remarks.speed.find_first_of(".eE") == std::string_view::npos &&
         tail.size() > 1 && tail[0] == ',' && text_detail::IsDigit(tail[1]);
}

// One kind of note: the first line it concerns, what it says of that line,
// and how many lines it concerns.
struct Tally {
  std::size_t line = 0;
  std::string text;
  std::size_t count = 0;

  template <typename Text>
  void Count(std::size_t at, Text text_of) {
    if (count++ == 0) {
      line = at;
      text = text_of();
    }
  }
};

std::string LineNumber(std::size_t line) { return "line " + std::to_string(line); }

class RowLoop {
 public:
  RowLoop(platform::TextReader& in, const RowVisitor& visit, RowsRead* read)
      : in_(in), visit_(visit), read_(read) {}

  bool Run() {
    const LineRead first = FirstContentLine();
    if (first.kind == LineKind::kEnd) {
      read_->end = RowsEnd::kEmpty;
      return Finish(first.endMark);
    }
    if (!TakeFirst(first)) return false;
    if (read_->end == RowsEnd::kStopped) return Finish(false);
    bool endMark = first.endMark;
    while (!endMark) {
      const LineRead line = Next();
      endMark = line.endMark;
      if (line.kind == LineKind::kEnd) break;
      if (line.kind == LineKind::kLine && ParseCsvText(line.text, &row_, &why_, &remarks_)) {
        if (!TakeJoinedRows()) return false;
        if (read_->end == RowsEnd::kStopped) break;
        continue;
      }
      // Not an entry line. Blank lines at the end are no loss; anything else
      // from here on is, and the caller hears of it.
      if (line.IsBlank() && (endMark || RestIsBlank(&endMark))) break;
      if (in_.Failed()) break;
      Stop(WhyNoRow(line, why_));
      break;
    }
    return Finish(endMark);
  }

 private:
  // The next line; its number is origin_.line.
  LineRead Next() {
    markLine_ = origin_.line;
    return ReadLineFrom(in_, &ends_);
  }

  // The first line with content; blank lines before it are skipped.
  LineRead FirstContentLine() {
    for (;;) {
      const LineRead line = Next();
      if (!line.IsBlank()) return line;
      ++origin_.line;
      if (line.endMark) return {LineKind::kEnd, {}, {}, true};
    }
  }

  // The first line: our header, the first row, a row with a defect (which
  // stops the reading), or another program's header.
  bool TakeFirst(const LineRead& line) {
    if (line.kind == LineKind::kLine && LooksLikeUtf16(line.raw)) {
      Stop(std::string(kUtf16));
    } else if (line.kind == LineKind::kTooLong) {
      Stop("the line is longer than 999 bytes");
    } else if (IsOurHeader(line.text)) {
      ++origin_.line;
    } else if (ParseCsvText(line.text, &row_, &why_, &remarks_) && remarks_.unknownWord.empty()) {
      return TakeJoinedRows();
    } else if (!line.text.empty() && HasKnownWords(line.text)) {
      Stop(why_);
    } else {
      header_.Count(origin_.line, [&] {
        return " was taken as a header and skipped: " + QuotedText(line.raw, kShownNameLength);
      });
      ++origin_.line;
    }
    return true;
  }

  // Hands the row just parsed to the visitor, and counts what it passed over.
  bool Take() {
    if (!visit_(row_, origin_)) {
      read_->end = RowsEnd::kRefused;
      return false;
    }
    ++read_->rows;
    if (!remarks_.unknownWord.empty()) {
      words_.Count(origin_.line, [&] { return ": " + remarks_.unknownWord; });
    }
    if (FollowedByADecimalComma(remarks_)) {
      decimalComma_.Count(origin_.line, [&] { return DecimalCommaNote(); });
    }
    ++origin_.line;
    return true;
  }

  // Takes the row just parsed, then each row joined to it by a lone CR after
  // its speed, each such CR ending a line; a joined piece that is no row
  // stops the reading there.
  bool TakeJoinedRows() {
    for (;;) {
      if (!Take()) return false;
      const std::string_view rest = JoinedRest(remarks_.tail);
      if (rest.empty()) return true;
      if (!ParseCsvText(rest, &row_, &why_, &remarks_)) {
        Stop(WhyNoRow(LineRead{LineKind::kLine, rest, rest, false}, why_));
        return true;
      }
    }
  }

  std::string DecimalCommaNote() const {
    const std::string_view tail = remarks_.tail;
    const auto digits = static_cast<std::size_t>(
        std::find_if_not(tail.begin() + 1, tail.end(), text_detail::IsDigit) - tail.begin());
    std::string written(remarks_.speed);
    written.append(tail.substr(0, digits));
    char number[kMaxSpeedText];
    const std::size_t length = FormatSpeed(row_.speed, number);
    return ": Speed " + QuotedText(written, kShownValueLength) + " was read as " +
           std::string(number, length) + " (numbers take \".\" as the decimal point)";
  }

  void Stop(const std::string& why) {
    read_->end = RowsEnd::kStopped;
    read_->stop = LineNumber(origin_.line) + ": " + why;
  }

  // Reads the rest of the input and tells whether it holds nothing but
  // blank lines; `*endMark` tells whether a byte 0x1A ended it.
  bool RestIsBlank(bool* endMark) {
    const std::size_t stopLine = origin_.line;
    bool blank = true;
    for (;;) {
      ++origin_.line;
      const LineRead line = Next();
      *endMark = line.endMark;
      if (line.kind == LineKind::kEnd || line.endMark) {
        blank = line.kind == LineKind::kEnd || line.IsBlank();
        break;
      }
      if (!line.IsBlank()) {
        blank = false;
        break;
      }
    }
    origin_.line = stopLine;
    return blank;
  }

  // The lines with content after the byte 0x1A the stream stands on.
  std::size_t LinesAfterEndMark() {
    std::size_t lines = 0;
    for (;;) {
      in_.Skip(1);  // the byte 0x1A
      LineRead line;
      do {
        line = ReadLineFrom(in_, &ends_);
        if (line.kind != LineKind::kEnd && !line.IsBlank()) ++lines;
      } while (line.kind != LineKind::kEnd && !line.endMark);
      if (!line.endMark) return lines;
    }
  }

  bool Finish(bool endMark) {
    if (in_.Failed()) {
      read_->end = RowsEnd::kReadError;
      return false;
    }
    const std::size_t markLine = markLine_;
    const std::size_t notRead = endMark ? LinesAfterEndMark() : 0;
    if (read_->rows == 0 && read_->end == RowsEnd::kEndOfInput && header_.count > 0) {
      read_->end = RowsEnd::kNoEntry;
      read_->stop = LineNumber(header_.line) + header_.text;
      header_.count = 0;
    }
    std::vector<const Tally*> tallies = {&header_, &words_, &decimalComma_};
    std::stable_sort(tallies.begin(), tallies.end(),
                     [](const Tally* a, const Tally* b) { return a->line < b->line; });
    for (const Tally* tally : tallies) {
      if (tally->count == 0) continue;
      std::string note = LineNumber(tally->line) + tally->text;
      if (tally->count > 1) note += " (" + std::to_string(tally->count) + " lines like this)";
      read_->notes.push_back(std::move(note));
    }
    if (notRead > 0) {
      read_->notes.push_back(LineNumber(markLine) + ": a byte 0x1A ends the text there; " +
                             (notRead == 1 ? std::string("1 line") : std::to_string(notRead) + " lines") +
                             " after it " + (notRead == 1 ? "was" : "were") + " not read");
    }
    return true;
  }

  platform::TextReader& in_;
  const RowVisitor& visit_;
  RowsRead* read_;
  LineEnds ends_ = LineEnds::kUndecided;
  RowOrigin origin_{1, read_->marked};
  std::size_t markLine_ = 1;  // the line the last read was in
  CsvRow row_;
  RowRemarks remarks_;
  std::string why_;
  Tally header_;        // a first line taken as another program's header
  Tally words_;         // words a column does not know
  Tally decimalComma_;  // an unquoted speed followed by a comma and digits
};

}  // namespace

bool ReadCsvRows(platform::TextReader& in, const RowVisitor& visit, RowsRead* read) {
  *read = RowsRead{};
  read->marked = SkipByteOrderMark(in);
  RowLoop loop(in, visit, read);
  return loop.Run();
}

}  // namespace trelmox
