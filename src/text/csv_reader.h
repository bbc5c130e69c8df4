#pragma once
// Reading the text playlist: lines of at most 999 characters, and entry lines
// of seven comma-separated fields, each of which may stand between double
// quotes as spreadsheets and CSV libraries write them. A line that breaks any
// rule is not a row; the caller decides what that means (the import stops).

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/stream/text_stream.h"
#include "text/csv_row.h"

namespace trelmox {

// Longest line the reader accepts, in characters after the text-mode
// translation (a CR LF counts as the line's end, not as characters).
inline constexpr int kMaxLineLength = 999;

using LineBuffer = std::array<char, kMaxLineLength>;

// What ends a line. A line feed (or CR LF) always does. A CR that no line
// feed follows ends a line only in a file whose first line end is such a CR,
// as classic Mac programs write them; elsewhere it is a character of the
// line. The first line end met decides.
enum class LineEnds {
  kUndecided,     // no line end met yet
  kLineFeed,      // a lone CR stays in its line
  kLoneCrToo,     // a lone CR ends a line
};

enum class LineKind {
  kText,     // a line of at least one character, its line end consumed
  kEnd,      // nothing left: the end of the file, a byte 0x1A or a read error
  kEmpty,    // an empty line, or one whose first byte is NUL: its line end
             // stays unread, so every later read finds the same line
  kTooLong,  // 1,000 characters or more: the first 1,000 are consumed and the
             // next read starts at the 1,001st
};

struct LineRead {
  LineKind kind = LineKind::kEnd;
  std::string_view text;  // kText: the line up to its first NUL byte
  std::string_view raw;   // every character read of the line (at most 999)
  int overflow = -1;      // kTooLong: the 1,000th character, consumed too

  // True when the characters read are nothing but spaces, tabs and CRs.
  bool IsBlank() const;
};

// Reads one line; `*ends` says what ends it and is decided by the first line
// end met. The first `carried` bytes of `buffer` are already taken from the
// stream and begin the line. The views point into the stream's buffer or
// into `buffer` and stay valid until the stream is read again.
LineRead ReadLineFrom(platform::TextReader& in, LineBuffer& buffer, LineEnds* ends,
                      std::size_t carried = 0);

// Reads the rest of the input and tells whether it holds nothing but blank
// lines (spaces, tabs, CRs and line feeds).
bool RestIsBlank(platform::TextReader& in);

// Parses one line's text as an entry line: true with every field of `*row`
// set, or false with `*row` untouched and, when `why` is given, the reason
// in words with the column and the value as found
// (Loops "3 " is not a whole number).
bool ParseCsvRow(std::string_view line, CsvRow* row, std::string* why = nullptr);

// ParseCsvRow for text known to hold no NUL byte, as a LineRead's text never
// does: the same answer without searching the line for one again.
bool ParseCsvText(std::string_view text, CsvRow* row, std::string* why = nullptr);

}  // namespace trelmox
