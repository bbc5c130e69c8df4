#pragma once
// Reading the text playlist: lines of at most 999 characters, and entry lines
// in either of two shapes ("quoted name",... or plain name,...). A line that
// breaks any rule is not a row; the caller takes that as the end of input.

#include <string>

#include "platform/text_file.h"
#include "text/csv_row.h"

namespace trelmox {

// Longest line ReadLine accepts.
inline constexpr int kMaxLineLength = 999;

// Reads one line into `*line` (without its line feed) and returns true when it
// holds at least one character. Consequences callers rely on:
//  - an empty line gives false and leaves its line feed unread, so every later
//    read gives false too; so does a line that begins with a NUL byte;
//  - a NUL inside a line ends its text (the rest of the line is consumed);
//  - a line of 1,000 characters or more gives false, consumes its first 1,000
//    characters and leaves the next read at its 1,001st;
//  - a last line without a line feed is read normally.
bool ReadLine(platform::TextReader& in, std::string* line);

// Reads the next line with ReadLine and parses it as an entry line; true and
// every field of `*row` set when it is one, false otherwise.
bool ReadCsvRow(platform::TextReader& in, CsvRow* row);

// Parses one line's text as an entry line (the part of ReadCsvRow after the
// line is read).
bool ParseCsvRow(std::string_view line, CsvRow* row);

}  // namespace trelmox
