#include "text/csv_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/strings.h"
#include "text/number_text.h"
#include "text/shown_text.h"
#include "text/speed_text.h"

namespace trelmox {

namespace {

using text_detail::IsDigit;
using text_detail::SkipSpaceAndSign;

// Longest content of each word field; a longer one is no row. The file name
// has no limit of its own: the line's is enough.
constexpr std::size_t kMaxSizeWordLength = 19;
constexpr std::size_t kMaxBounceWordLength = 4;
constexpr std::size_t kMaxStyleWordLength = 19;

enum class Column { kFile, kLoops, kSize, kBounce, kVolume, kStyle, kSpeed };

std::string_view ColumnName(Column column) {
  constexpr std::string_view kNames[] = {"File",     "Loops", "Size", "Bounce",
                                         "Volume %", "Style", "Speed"};
  return kNames[static_cast<int>(column)];
}

// Optional white space, an optional sign and one or more digits that fill
// the text. The digits accumulate in 32-bit arithmetic that wraps, and the
// sign applies last.
bool ReadInteger(std::string_view text, std::int32_t* value) {
  const char* next = text.data();
  const char* const end = next + text.size();
  const bool negative = SkipSpaceAndSign(&next, end);
  const char* const digits = next;
  std::uint32_t magnitude = 0;
  for (; next != end && IsDigit(*next); ++next) {
    magnitude = magnitude * 10u + static_cast<std::uint32_t>(*next - '0');
  }
  if (next == digits || next != end) return false;
  if (negative) magnitude = 0u - magnitude;
  *value = static_cast<std::int32_t>(magnitude);
  return true;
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

// True when a number's text stops at a comma that digits follow, as in
// "1,25" written where "." is not the decimal point.
bool HasDecimalComma(std::string_view value, const char* stop) {
  const char* const end = value.data() + value.size();
  return stop != nullptr && stop + 1 < end && *stop == ',' && IsDigit(stop[1]);
}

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

  // The speed, the last field: quoted, its content must be a number and
  // nothing else; unquoted, the number ends where its text does. Whatever
  // follows it on the line is ignored, and left in `*tail`; the number's
  // own text, when unquoted, in `*text`.
  bool Speed(float* value, std::string_view* text, std::string_view* tail) {
    const char* stop = nullptr;
    std::string scratch;
    std::string_view content;
    if (next_ != end_ && *next_ == '"') {
      if (!Quoted(Column::kSpeed, scratch, &content)) return false;
      const char* end = content.data() + content.size();
      if (ParseSpeed(content.data(), end, value, &stop) && stop == end) {
        *text = {};
        *tail = std::string_view(next_, static_cast<std::size_t>(end_ - next_));
        return true;
      }
    } else {
      if (ParseSpeed(next_, end_, value, &stop)) {
        *text = std::string_view(next_, static_cast<std::size_t>(stop - next_));
        *tail = std::string_view(stop, static_cast<std::size_t>(end_ - stop));
        return true;
      }
      content = std::string_view(next_, static_cast<std::size_t>(FindComma(next_, end_) - next_));
      stop = nullptr;
    }
    if (content.empty()) return Fail(Column::kSpeed, "is empty");
    return Fail(Column::kSpeed, content,
                HasDecimalComma(content, stop)
                    ? "is not a number (numbers take \".\" as the decimal point)"
                    : "is not a number");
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

bool BounceOfWord(std::string_view word, bool* bounce) {
  *bounce = word == "yes" || (word != "no" && Is(word, "yes"));
  return *bounce || word == "no" || Is(word, "no");
}

// "<Column> "<word>" is not <what>; stored as <default>".
std::string UnknownWord(Column column, std::string_view word, std::string_view what,
                        std::string_view stored) {
  return ColumnValue(column, word).append(" is not ").append(what).append("; stored as ").append(stored);
}

// Sets the row's size, bounce and style from their words. `*unknown`, when
// given, says for each column what a word it does not know was stored as.
void MapWords(std::string_view sizeWord, std::string_view bounceWord, std::string_view styleWord,
              CsvRow* row, std::array<std::string, 3>* unknown) {
  const bool sizeKnown = SizeOfWord(sizeWord, &row->sizeMode);
  const bool bounceKnown = BounceOfWord(bounceWord, &row->bounce);
  const bool styleKnown = StyleOfWord(styleWord, &row->style);
  if (unknown == nullptr) return;
  for (std::string& each : *unknown) each.clear();
  if (!sizeKnown) (*unknown)[0] = UnknownWord(Column::kSize, sizeWord, "a size", SizeWord(row->sizeMode));
  if (!bounceKnown) (*unknown)[1] = UnknownWord(Column::kBounce, bounceWord, "yes or no", "no");
  if (!styleKnown) (*unknown)[2] = UnknownWord(Column::kStyle, styleWord, "a style", StyleWord(row->style));
}

// The text after a lone CR in what follows a row's speed: the next row,
// joined to this one by that CR. No value holds such a CR: it ends the row.
std::string_view AfterLoneCr(std::string_view tail) {
  const std::size_t cr = tail.find('\r');
  return cr == std::string_view::npos ? std::string_view() : tail.substr(cr + 1);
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

  std::string scratch;
  std::string_view text;
  std::int32_t loops = 0;
  // An integer fills its field; an empty field is said to be empty.
  const auto integer = [&](Column column, std::int32_t* value) {
    if (!scan.Field(column, scratch, &text)) return false;
    if (text.empty()) return scan.Fail(column, "is empty");
    return ReadInteger(text, value) || scan.Fail(column, text, "is not a whole number");
  };
  if (!integer(Column::kLoops, &loops)) return false;

  // A word is one to its limit's bytes, compared without letter case.
  const auto word = [&](Column column, std::size_t maxLength, std::string& wordScratch,
                        std::string_view* wordText) {
    if (!scan.Field(column, wordScratch, wordText)) return false;
    if (wordText->empty()) return scan.Fail(column, "is empty");
    if (wordText->size() > maxLength) {
      return scan.Fail(column, *wordText, "is longer than " + std::to_string(maxLength) + " bytes");
    }
    return true;
  };
  std::string sizeScratch;
  std::string bounceScratch;
  std::string styleScratch;
  std::string_view sizeWord;
  std::string_view bounceWord;
  std::string_view styleWord;
  std::int32_t volume = 0;
  float speed = 0.0f;
  std::string_view speedText;
  std::string_view tail;
  if (!word(Column::kSize, kMaxSizeWordLength, sizeScratch, &sizeWord) ||
      !word(Column::kBounce, kMaxBounceWordLength, bounceScratch, &bounceWord)) {
    return false;
  }
  if (!integer(Column::kVolume, &volume)) return false;
  if (!word(Column::kStyle, kMaxStyleWordLength, styleScratch, &styleWord) ||
      !scan.Speed(&speed, &speedText, &tail)) {
    return false;
  }

  row->fileName.assign(fileName);
  row->loops = loops;
  row->volume = volume;
  row->speed = speed;
  if (remarks != nullptr) {
    remarks->tail = AfterLoneCr(tail);
  }
  MapWords(sizeWord, bounceWord, styleWord, row, remarks != nullptr ? &remarks->unknownWords : nullptr);
  return true;
}

}  // namespace trelmox
