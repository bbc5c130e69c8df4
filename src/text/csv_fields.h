#pragma once
// The fields of one line of separated text, read one at a time. Every reading
// of a line goes through here (the rows, the headers, the look for another
// separator), so that they all agree on where a field ends and what it holds.
//
// A field that begins with a double quote is quoted: it runs to the double
// quote that no second one follows, each pair inside standing for one, and a
// separator inside it is text. The text from there to the next separator is
// kept apart: the row reader refuses it, the look at a first line adds it to
// the field as other CSV readers do. Any other field runs to the next
// separator, taken as it stands, double quotes and blanks included.
//
// The reader holds no buffer of its own: a field's content lies in the line,
// or, when it held a pair of quotes, in a string the caller gives.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "text/byte_search.h"

namespace trelmox {

enum class FieldEnd {
  kSeparator,       // a separator ends it, and another field follows
  kLine,            // the line ends with it
  kNoClosingQuote,  // a quoted field never closed: it runs to the line's end
};

struct CsvField {
  // Unquoted: the field as it stands. Quoted: the text between its quotes,
  // each pair as one; never closed: the text after the opening quote, as it
  // stands.
  std::string_view content;
  // Quoted: the text between its closing quote and its end, in the line
  // (empty where the separator or the line's end comes right after it).
  std::string_view after;
  bool quoted = false;
  FieldEnd end = FieldEnd::kLine;
};

// The blanks people type around a field's text, which are no part of a word
// or a number: spaces and tabs.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A byte of fields that hold nothing: a blank, or the comma after a field.
constexpr bool IsEmptyFieldByte(char c) { return IsBlank(c) || c == ','; }

// A byte of a line that holds no value: a blank line, or the empty row
// spreadsheets write (a CR that ends no line stays in it).
constexpr bool IsBlankLineByte(char c) { return IsEmptyFieldByte(c) || c == '\r'; }

inline std::string_view WithoutBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

namespace text_detail {

// The first `separator` in [next, end), or end. Commas, which separate the
// fields of every row, are searched for sixteen bytes a step.
inline const char* FindSeparator(const char* next, const char* end, char separator) {
  const auto size = static_cast<std::size_t>(end - next);
  if (separator == ',') return next + FirstOf<','>(next, size);
  const void* found = std::memchr(next, separator, size);
  return found != nullptr ? static_cast<const char*>(found) : end;
}

}  // namespace text_detail

class CsvFieldReader {
 public:
  explicit CsvFieldReader(std::string_view line, char separator = ',')
      : next_(line.data()), end_(line.data() + line.size()), separator_(separator) {}

  // True until the line's last field has been read; a line, even an empty
  // one, has at least one field.
  bool More() const { return more_; }

  // The line after the last field read and its separator.
  std::string_view Rest() const {
    return std::string_view(next_, static_cast<std::size_t>(end_ - next_));
  }

  // Reads the next field; its content may lie in `scratch`, and stays valid
  // until `scratch` is used again.
  CsvField Next(std::string& scratch) {
    if (next_ != end_ && *next_ == '"') return NextQuoted(scratch);
    const char* const start = next_;
    next_ = text_detail::FindSeparator(next_, end_, separator_);
    const std::string_view content(start, static_cast<std::size_t>(next_ - start));
    return CsvField{content, {}, false, PassEnd()};
  }

 private:
  CsvField NextQuoted(std::string& scratch);

  // Moves past the separator that ends the field, if one does.
  FieldEnd PassEnd() {
    if (next_ == end_) {
      more_ = false;
      return FieldEnd::kLine;
    }
    ++next_;
    return FieldEnd::kSeparator;
  }

  const char* next_;
  const char* end_;
  char separator_;
  bool more_ = true;
};

}  // namespace trelmox
