#include "text/csv_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/strings.h"
#include "text/csv_fields.h"
#include "text/number_text.h"
#include "text/shown_text.h"
#include "text/speed_text.h"

namespace trelmox {

namespace {

using text_detail::IsDigit;
using text_detail::SkipSpaceAndSign;

// Longest field of each word, blanks around the word included; a longer one
// is no row. The file name has no limit of its own: the line's is enough.
constexpr std::size_t kMaxSizeWordLength = 19;
constexpr std::size_t kMaxBounceWordLength = 5;  // "false"
constexpr std::size_t kMaxStyleWordLength = 19;

enum class Column { kFile, kLoops, kSize, kBounce, kVolume, kStyle, kSpeed };

std::string_view ColumnName(Column column) {
  return kColumnNames[static_cast<std::size_t>(column)];
}

const char* SkipBlanks(const char* next, const char* end) {
  while (next != end && IsBlank(*next)) ++next;
  return next;
}

enum class IntegerText { kRead, kNotANumber, kOutOfRange };

// Optional white space, an optional sign and one or more digits that fill
// the text, its value within the 32-bit signed range.
IntegerText ReadInteger(std::string_view text, std::int32_t* value) {
  // The magnitude of the lowest value. The digits stop counting past it, so
  // that no number of them wraps.
  constexpr std::uint32_t kLowestMagnitude =
      static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) + 1u;
  const char* next = text.data();
  const char* const end = next + text.size();
  const bool negative = SkipSpaceAndSign(&next, end);
  const char* const digits = next;
  std::uint32_t magnitude = 0;
  bool beyond = false;
  for (; next != end && IsDigit(*next); ++next) {
    const auto digit = static_cast<std::uint32_t>(*next - '0');
    beyond = beyond || magnitude > (kLowestMagnitude - digit) / 10u;
    if (!beyond) magnitude = magnitude * 10u + digit;
  }
  if (next == digits || next != end) return IntegerText::kNotANumber;
  if (beyond || magnitude > kLowestMagnitude - (negative ? 0u : 1u)) {
    return IntegerText::kOutOfRange;
  }
  *value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
  return IntegerText::kRead;
}

// "<Column> "<value>"": a column and its value as found, cut short.
std::string ColumnValue(Column column, std::string_view value) {
  std::string shown(ColumnName(column));
  return shown.append(" ").append(QuotedText(value, kShownValueLength));
}

// True when the number read from `number` up to `stop` is a whole number
// that stops at a comma digits follow, as in "1,25" written where "." is not
// the decimal point (a number with a point or an exponent has its fraction).
bool HasDecimalComma(const char* number, const char* stop, const char* end) {
  const auto fractionMark = [](char c) { return c == '.' || c == 'e' || c == 'E'; };
  return end - stop > 1 && *stop == ',' && IsDigit(stop[1]) &&
         std::find_if(number, stop, fractionMark) == stop;
}

constexpr std::string_view kNotANumber = "is not a number";
constexpr std::string_view kDecimalCommaNotANumber =
    "is not a number (numbers take \".\" as the decimal point)";

// Walks an entry line field by field. Each step returns false, with the
// reason in `*why` when one is wanted, where the line does not continue as an
// entry line must.
class RowScanner {
 public:
  RowScanner(std::string_view line, std::string* why)
      : fields_(line), end_(line.data() + line.size()), why_(why) {}

  // "the <column> field <what>", for a field with nothing to show.
  bool Fail(Column column, std::string_view what) {
    if (why_ != nullptr) {
      why_->assign("the ").append(ColumnName(column)).append(" field ").append(what);
    }
    return false;
  }

  // "<column> "<value>" <what>"; "the <column> field <what>" when there is
  // no value to show.
  bool Fail(Column column, std::string_view value, std::string_view what) {
    if (value.empty()) return Fail(column, what);
    if (why_ != nullptr) why_->assign(ColumnValue(column, value)).append(" ").append(what);
    return false;
  }

  // The content of a field other than the speed, which a comma must end:
  // right after its closing quote when it is quoted. The content may lie in
  // `scratch`.
  bool Field(Column column, std::string& scratch, std::string_view* content) {
    const CsvField field = fields_.Next(scratch);
    *content = field.content;
    return (field.end == FieldEnd::kSeparator && field.after.empty()) || NotEnded(column, field);
  }

  // An integer field: it must hold a whole number, and nothing else.
  bool Integer(Column column, std::string& scratch, std::int32_t* value) {
    std::string_view text;
    if (!Field(column, scratch, &text)) return false;
    if (text.empty()) return Fail(column, "is empty");
    switch (ReadInteger(text, value)) {
      case IntegerText::kRead:
        return true;
      case IntegerText::kOutOfRange:
        return Fail(column, text, "is out of range");
      case IntegerText::kNotANumber:
        break;
    }
    return Fail(column, text, "is not a whole number");
  }

  // A word field: one to `maxLength` bytes, blanks included. `*word` is its
  // content without the blanks around it, which are no part of the word; a
  // field of blanks alone is empty.
  bool Word(Column column, std::size_t maxLength, std::string& scratch, std::string_view* word) {
    std::string_view content;
    if (!Field(column, scratch, &content)) return false;
    if (content.size() > maxLength) {
      return Fail(column, content, "is longer than " + std::to_string(maxLength) + " bytes");
    }
    *word = WithoutBlanks(content);
    return !word->empty() || Fail(column, "is empty");
  }

  // The speed, the last field, quoted or not: a number and nothing else,
  // blanks around it aside. Only empty fields may follow it, or a lone CR
  // that ends the row there, the text after which is left in `*tail`.
  bool Speed(float* value, std::string_view* tail) {
    std::string scratch;
    const CsvField field = fields_.Next(scratch);
    const std::string_view text = field.content;
    if (field.end == FieldEnd::kNoClosingQuote) {
      return Fail(Column::kSpeed, text, "has no closing double quote");
    }
    const char* const end = text.data() + text.size();
    const char* stop = nullptr;
    if (!ParseSpeed(text.data(), end, value, &stop)) return NotASpeed(text, kNotANumber);
    if (HasDecimalComma(text.data(), stop, field.quoted ? end : end_)) {
      std::string_view shown = text;
      if (!field.quoted) {
        // The comma ended the field: the digits after it are the next one.
        const std::string_view fraction = fields_.Next(scratch).content;
        shown = std::string_view(
            text.data(), static_cast<std::size_t>(fraction.data() + fraction.size() - text.data()));
      }
      return NotASpeed(shown, kDecimalCommaNotANumber);
    }
    // A lone CR after an unquoted number ends the row; a quoted one is
    // followed by the text after its closing quote.
    const char* rest = SkipBlanks(stop, end);
    if (rest != end && (field.quoted || *rest != '\r')) return NotASpeed(text, kNotANumber);
    if (field.quoted) {
      const std::string_view after = field.after;
      if (!after.empty() && !IsBlank(after.front()) && after.front() != '\r') {
        return Fail(Column::kSpeed, text, "goes on after its closing double quote");
      }
      rest = after.data();
    }
    return AfterSpeed(rest, tail);
  }

 private:
  // Why a field other than the speed did not end with its comma.
  bool NotEnded(Column column, const CsvField& field) {
    if (field.end == FieldEnd::kNoClosingQuote) {
      return Fail(column, field.content, "has no closing double quote");
    }
    if (!field.after.empty()) {
      return Fail(column, field.content, "goes on after its closing double quote");
    }
    if (why_ != nullptr) {
      why_->assign("the line ends after the ").append(ColumnName(column)).append(" field");
      if (!field.content.empty()) {
        why_->append(" ").append(QuotedText(field.content, kShownValueLength));
      }
    }
    return false;
  }

  // "the Speed field is empty" when the text is blanks alone.
  bool NotASpeed(std::string_view text, std::string_view what) {
    if (WithoutBlanks(text).empty()) return Fail(Column::kSpeed, "is empty");
    return Fail(Column::kSpeed, text, what);
  }

  // The rest of the line from `next`, after the speed and its blanks: the
  // empty fields of extra columns, as table programs write them, and a lone
  // CR that ends the row, when text other than that follows it.
  bool AfterSpeed(const char* next, std::string_view* tail) {
    *tail = {};
    for (const char* at = next; at != end_; ++at) {
      if (IsEmptyFieldByte(*at)) continue;
      if (*at != '\r') {
        if (why_ != nullptr) {
          const std::string_view rest(next, static_cast<std::size_t>(end_ - next));
          why_->assign("the line goes on after the Speed field: ")
              .append(QuotedText(rest, kShownValueLength));
        }
        return false;
      }
      const std::string_view rest(at + 1, static_cast<std::size_t>(end_ - at - 1));
      if (!std::all_of(rest.begin(), rest.end(), IsBlankLineByte)) *tail = rest;
      return true;
    }
    return true;
  }

  CsvFieldReader fields_;
  const char* end_;
  std::string* why_;
};

bool Is(std::string_view word, std::string_view expected) {
  return platform::EqualNoCase(word, expected);
}

// A word spelt as the writer spells it is found byte for byte first, which
// costs less than comparing without letter case; any other spelling goes
// through that comparison. No two words of a column are equal without regard
// to case, so either way finds the same word. False for a word the column
// does not know, `*size` then being the column's default.
bool SizeOfWord(std::string_view word, RowSize* size) {
  constexpr auto kWords = static_cast<std::int32_t>(RowSize::Unknown);
  for (std::int32_t each = 0; each < kWords; ++each) {
    *size = static_cast<RowSize>(each);
    if (word == SizeWord(*size)) return true;
  }
  for (std::int32_t each = 0; each < kWords; ++each) {
    *size = static_cast<RowSize>(each);
    if (Is(word, SizeWord(*size))) return true;
  }
  *size = RowSize::Maximized;
  return false;
}

bool StyleOfWord(std::string_view word, RowStyle* style) {
  *style = word == "Desktop" || (word != "Monitor" && Is(word, "Desktop")) ? RowStyle::Desktop
                                                                           : RowStyle::Monitor;
  return *style == RowStyle::Desktop || word == "Monitor" || Is(word, "Monitor");
}

// Besides the writer's yes and no, true and false: spreadsheets and table
// programs write their booleans that way.
bool BounceOfWord(std::string_view word, bool* bounce) {
  if (word == "yes" || word == "no") {
    *bounce = word == "yes";
    return true;
  }
  *bounce = Is(word, "yes") || Is(word, "true");
  return *bounce || Is(word, "no") || Is(word, "false");
}

// "<Column> "<word>" is not <what>; stored as <default>".
std::string UnknownWord(Column column, std::string_view word, std::string_view what,
                        std::string_view stored) {
  return ColumnValue(column, word)
      .append(" is not ")
      .append(what)
      .append("; stored as ")
      .append(stored);
}

// Sets the row's size, bounce and style from their words, a word its column
// does not know giving the column's default; true when every word is known.
// `*unknown`, when given, says for each column what a word it does not know
// was stored as.
bool MapWords(const RowWords& words, CsvRow* row, std::array<std::string, 3>* unknown) {
  const std::array<bool, 3> known = {SizeOfWord(words[0], &row->sizeMode),
                                     BounceOfWord(words[1], &row->bounce),
                                     StyleOfWord(words[2], &row->style)};
  if (unknown != nullptr) {
    std::array<std::string, 3>& say = *unknown;
    for (std::string& remark : say) remark.clear();
    if (!known[0]) say[0] = UnknownWord(Column::kSize, words[0], "a size", SizeWord(row->sizeMode));
    if (!known[1]) say[1] = UnknownWord(Column::kBounce, words[1], "yes or no", "no");
    if (!known[2]) say[2] = UnknownWord(Column::kStyle, words[2], "a style", StyleWord(row->style));
  }
  return known[0] && known[1] && known[2];
}

}  // namespace

bool WordsKnown(const RowWords& words) {
  CsvRow row;
  return MapWords(words, &row, nullptr);
}

bool ParseCsvText(std::string_view line, CsvRow* row, std::string* why, RowRemarks* remarks) {
  RowScanner scan(line, why);

  std::string nameScratch;
  std::string_view fileName;
  if (!scan.Field(Column::kFile, nameScratch, &fileName)) return false;
  if (fileName.empty()) return scan.Fail(Column::kFile, "is empty");

  // Each word keeps its own scratch: the words are mapped once all are read.
  std::array<std::string, 3> wordScratch;
  std::string numberScratch;
  RowWords words;
  std::int32_t loops = 0;
  std::int32_t volume = 0;
  float speed = 0.0f;
  std::string_view tail;
  if (!scan.Integer(Column::kLoops, numberScratch, &loops) ||
      !scan.Word(Column::kSize, kMaxSizeWordLength, wordScratch[0], &words[0]) ||
      !scan.Word(Column::kBounce, kMaxBounceWordLength, wordScratch[1], &words[1]) ||
      !scan.Integer(Column::kVolume, numberScratch, &volume) ||
      !scan.Word(Column::kStyle, kMaxStyleWordLength, wordScratch[2], &words[2]) ||
      !scan.Speed(&speed, &tail)) {
    return false;
  }

  row->fileName.assign(fileName);
  row->loops = loops;
  row->volume = volume;
  row->speed = speed;
  if (remarks != nullptr) remarks->tail = tail;
  MapWords(words, row, remarks != nullptr ? &remarks->unknownWords : nullptr);
  return true;
}

}  // namespace trelmox
