#pragma once
// Reading the text playlist: lines of at most 999 bytes, and entry lines of
// seven comma-separated fields, each of which may stand between double
// quotes as spreadsheets and CSV libraries write them. A line that breaks any
// rule is not a row; the caller decides what that means (the import stops).

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "text/csv_row.h"
#include "text/line_reader.h"  // the line limit that a row lives within

namespace trelmox {

// What a valid row's reading noted without failing.
struct RowRemarks {
  // Size, Bounce and Style in that order: what a word its column does not know was stored as
  // ("Size \"Fullscreen\" is not a size; stored as Maximized"); empty when the word was known.
  std::array<std::string, 3> unknownWords;
  // After the speed field: empty, or the text after a lone CR that ended the row there when it
  // is no blank line (rows joined by lone CRs); the row loop reads it as the next line.
  std::string_view tail;
};

// The words of the Size, Bounce and Style columns, in that order, without
// the blanks around them.
using RowWords = std::array<std::string_view, 3>;

// True when each of the three words is one its column knows.
bool WordsKnown(const RowWords& words);

// Parses one line's text (which holds no NUL byte) as an entry line: true
// with every field of `*row` set, or false with `*row` untouched and, when
// `why` is given, the reason in words with the column and the value as found
// (Loops "3 " is not a whole number). Blanks around a word are no part of it,
// though its field's limit counts them; the integers are 32-bit signed, a
// value beyond that range being a defect; the speed is a number and nothing
// else, blanks around it aside, and only empty fields may follow it.
// `remarks`, when given, is set on true.
bool ParseCsvText(std::string_view text, CsvRow* row, std::string* why = nullptr,
                  RowRemarks* remarks = nullptr);

}  // namespace trelmox
