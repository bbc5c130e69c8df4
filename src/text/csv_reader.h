#pragma once
// Reading the text playlist: lines of at most 999 bytes, and entry lines of
// seven comma-separated fields, each of which may stand between double
// quotes as spreadsheets and CSV libraries write them. A line that breaks any
// rule is not a row; the caller decides what that means (the import stops).

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/stream/text_stream.h"
#include "text/csv_row.h"

namespace trelmox {

// Longest line the reader accepts, in bytes, its line end not counted.
inline constexpr int kMaxLineLength = 999;

// What ends a line. A line feed, CR LF and CR CR LF (Python's csv writer on
// a text-mode Windows file) always do. The first line end met decides the
// rest: when it is a CR alone (classic Mac programs), every lone CR ends a
// line; when it is LF CR, LF CR ends every line; otherwise a lone CR is a
// byte of its line.
enum class LineEnds {
  kUndecided,   // no line end met yet
  kLineFeed,    // a lone CR stays in its line
  kLoneCrToo,   // a lone CR ends a line
  kLineFeedCr,  // a CR right after a line feed belongs to that line end
};

enum class LineKind {
  kLine,     // a line of at most 999 bytes, possibly empty; its end consumed
  kTooLong,  // 1,000 bytes or more before its end: the whole line consumed
  kEnd,      // nothing left: the end of the input, a byte 0x1A or a read error
};

struct LineRead {
  LineKind kind = LineKind::kEnd;
  std::string_view raw;   // the line's bytes (kTooLong: its first 999)
  std::string_view text;  // raw up to its first NUL byte
  // A byte 0x1A ended the input right after this line (or, for kEnd, at the
  // read position). The stream stands on that byte.
  bool endMark = false;

  // True when the line holds nothing but spaces, tabs, CRs and commas: a
  // blank line, or the empty row spreadsheets write.
  bool IsBlank() const;
};

// Reads one line; `*ends` says what ends it and is decided by the first line
// end met. The views point into the stream's buffer and stay valid until the
// stream is read again.
LineRead ReadLineFrom(platform::TextReader& in, LineEnds* ends);

// What a valid row's reading noted without failing.
struct RowRemarks {
  // Size, Bounce and Style in that order: what a word its column does not know was stored as
  // ("Size \"Fullscreen\" is not a size; stored as Maximized"); empty when the word was known.
  std::array<std::string, 3> unknownWords;
  // After the speed field: empty, or the text after a lone CR that ended the row there
  // (rows joined by lone CRs); the row loop reads it as the next line.
  std::string_view tail;
};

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
