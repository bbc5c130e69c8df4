#include "text/csv_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "platform/strings.h"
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

std::string_view ColumnName(Column column) { return kColumnNames[static_cast<std::size_t>(column)]; }

// The blanks people type around a word or a speed.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* SkipBlanks(const char* next, const char* end) {
  while (next != end && IsBlank(*next)) ++next;
  return next;
}

std::string_view WithoutBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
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
  if (beyond || magnitude > kLowestMagnitude - (negative ? 0u : 1u)) return IntegerText::kOutOfRange;
  *value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
  return IntegerText::kRead;
}

// The first comma in [next, end), or end. The fields after the name are a
// few bytes long: a short look byte by byte finds their comma at less cost
// than a call; a longer field is searched by the C library.
const char* FindComma(const char* next, const char* end) {
  constexpr std::ptrdiff_t kShortLook = 16;
  const char* const shortEnd = end - next > kShortLook ? next + kShortLook : end;
  for (; next != shortEnd; ++next) {
    if (*next == ',') return next;
  }
  if (next == end) return end;
  const void* comma = std::memchr(next, ',', static_cast<std::size_t>(end - next));
  return comma != nullptr ? static_cast<const char*>(comma) : end;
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
      : next_(line.data()), end_(line.data() + line.size()), why_(why) {}

  // "the <column> field <what>", for a field with nothing to show.
  bool Fail(Column column, std::string_view what) {
    if (why_ != nullptr) why_->assign("the ").append(ColumnName(column)).append(" field ").append(what);
    return false;
  }

  // "<column> "<value>" <what>"; "the <column> field <what>" when there is
  // no value to show.
  bool Fail(Column column, std::string_view value, std::string_view what) {
    if (value.empty()) return Fail(column, what);
    if (why_ != nullptr) why_->assign(ColumnValue(column, value)).append(" ").append(what);
    return false;
  }

  // The content of a field other than the speed, and the comma after it.
  // A field that begins with a double quote is quoted: it runs to the double
  // quote that no second one follows, each pair inside standing for one, and
  // the comma must come right after it. Any other field runs to the next
  // comma, taken as it stands. The content lies in the line or, when it held
  // a pair of quotes, in `scratch`.
  bool Field(Column column, std::string& scratch, std::string_view* content) {
    // Most fields are unquoted and a comma ends them: taken here, with no
    // call; everything else goes the whole way.
    if (next_ != end_ && *next_ != '"') {
      const char* const comma = FindComma(next_, end_);
      if (comma != end_) {
        *content = std::string_view(next_, static_cast<std::size_t>(comma - next_));
        next_ = comma + 1;
        return true;
      }
    }
    return AnyField(column, scratch, content);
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
    if (next_ != end_ && *next_ == '"') {
      std::string scratch;
      std::string_view content;
      if (!Quoted(Column::kSpeed, scratch, &content)) return false;
      const char* const end = content.data() + content.size();
      const char* stop = nullptr;
      if (!ParseSpeed(content.data(), end, value, &stop)) return NotASpeed(content, kNotANumber);
      if (SkipBlanks(stop, end) != end) {
        return NotASpeed(content, HasDecimalComma(content.data(), stop, end) ? kDecimalCommaNotANumber
                                                                              : kNotANumber);
      }
      if (next_ != end_ && !IsBlank(*next_) && *next_ != ',' && *next_ != '\r') {
        return Fail(Column::kSpeed, content, "goes on after its closing double quote");
      }
    } else {
      const char* const start = next_;
      const char* stop = nullptr;
      if (!ParseSpeed(start, end_, value, &stop)) return NotASpeed(FieldFrom(start), kNotANumber);
      if (HasDecimalComma(start, stop, end_)) {
        const char* const fractionEnd = FindComma(stop + 1, end_);
        return NotASpeed(std::string_view(start, static_cast<std::size_t>(fractionEnd - start)),
                         kDecimalCommaNotANumber);
      }
      next_ = SkipBlanks(stop, end_);
      if (next_ != end_ && *next_ != ',' && *next_ != '\r') return NotASpeed(FieldFrom(start), kNotANumber);
    }
    return AfterSpeed(tail);
  }

 private:
  // Field, quoted or not, up to its comma or its failure.
  bool AnyField(Column column, std::string& scratch, std::string_view* content) {
    if (next_ != end_ && *next_ == '"') {
      if (!Quoted(column, scratch, content)) return false;
    } else {
      const char* start = next_;
      next_ = FindComma(next_, end_);
      *content = std::string_view(start, static_cast<std::size_t>(next_ - start));
    }
    if (next_ == end_) {
      if (why_ != nullptr) {
        why_->assign("the line ends after the ").append(ColumnName(column)).append(" field");
        if (!content->empty()) why_->append(" ").append(QuotedText(*content, kShownValueLength));
      }
      return false;
    }
    if (*next_ != ',') return Fail(column, *content, "goes on after its closing double quote");
    ++next_;
    return true;
  }

  bool Quoted(Column column, std::string& scratch, std::string_view* content) {
    const char* const start = ++next_;
    bool copied = false;
    for (;;) {
      const void* found = std::memchr(next_, '"', static_cast<std::size_t>(end_ - next_));
      if (found == nullptr) {
        const std::string_view rest(start, static_cast<std::size_t>(end_ - start));
        return Fail(column, rest, "has no closing double quote");
      }
      const char* quote = static_cast<const char*>(found);
      if (quote + 1 != end_ && quote[1] == '"') {
        // A pair stands for one double quote: keep the first of the two.
        if (!copied) scratch.clear();
        scratch.append(copied ? next_ : start, quote + 1);
        copied = true;
        next_ = quote + 2;
        continue;
      }
      if (copied) {
        scratch.append(next_, quote);
        *content = scratch;
      } else {
        *content = std::string_view(start, static_cast<std::size_t>(quote - start));
      }
      next_ = quote + 1;
      return true;
    }
  }

  // The unquoted field that begins at `start`, up to its comma.
  std::string_view FieldFrom(const char* start) const {
    return std::string_view(start, static_cast<std::size_t>(FindComma(start, end_) - start));
  }

  // "the Speed field is empty" when the text is blanks alone.
  bool NotASpeed(std::string_view text, std::string_view what) {
    if (WithoutBlanks(text).empty()) return Fail(Column::kSpeed, "is empty");
    return Fail(Column::kSpeed, text, what);
  }

  // The rest of the line after the speed and its blanks: the empty fields
  // of extra columns, as table programs write them, and a lone CR that ends
  // the row, when text other than that follows it.
  bool AfterSpeed(std::string_view* tail) {
    *tail = {};
    for (const char* at = next_; at != end_; ++at) {
      if (IsBlank(*at) || *at == ',') continue;
      if (*at != '\r') {
        if (why_ != nullptr) {
          const std::string_view rest(next_, static_cast<std::size_t>(end_ - next_));
          why_->assign("the line goes on after the Speed field: ").append(QuotedText(rest, kShownValueLength));
        }
        return false;
      }
      const std::string_view rest(at + 1, static_cast<std::size_t>(end_ - at - 1));
      if (rest.find_first_not_of(" \t\r,") != std::string_view::npos) *tail = rest;
      return true;
    }
    return true;
  }

  const char* next_;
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
  return ColumnValue(column, word).append(" is not ").append(what).append("; stored as ").append(stored);
}

// The words of the Size, Bounce and Style columns, in that order.
using RowWords = std::array<std::string_view, 3>;

// Sets the row's size, bounce and style from their words. `*unknown`, when
// given, says for each column what a word it does not know was stored as.
void MapWords(const RowWords& words, CsvRow* row, std::array<std::string, 3>* unknown) {
  const bool sizeKnown = SizeOfWord(words[0], &row->sizeMode);
  const bool bounceKnown = BounceOfWord(words[1], &row->bounce);
  const bool styleKnown = StyleOfWord(words[2], &row->style);
  if (unknown == nullptr) return;
  for (std::string& remark : *unknown) remark.clear();
  if (sizeKnown && bounceKnown && styleKnown) return;
  if (!sizeKnown) (*unknown)[0] = UnknownWord(Column::kSize, words[0], "a size", SizeWord(row->sizeMode));
  if (!bounceKnown) (*unknown)[1] = UnknownWord(Column::kBounce, words[1], "yes or no", "no");
  if (!styleKnown) (*unknown)[2] = UnknownWord(Column::kStyle, words[2], "a style", StyleWord(row->style));
}


}  // namespace

bool ParseCsvText(std::string_view line, CsvRow* row, std::string* why, RowRemarks* remarks) {
  RowScanner scan(line, why);

  // The name: quoted when the line's very first character is a double
  // quote; otherwise plain, up to the first comma, double quotes and all (a
  // blank before a quote makes the line plain).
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
