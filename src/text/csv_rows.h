#pragma once
// The reading of a whole text playlist, row by row, as the import does it:
// the byte-order mark, the header, what ends a line, where the reading stops
// and whether that stop loses anything. The caller takes each row; the
// playlist stays on its side.

#include <cstddef>
#include <functional>
#include <string>

#include "platform/stream/text_stream.h"
#include "text/csv_row.h"

namespace trelmox {

// Where a row was found and how its name is encoded.
struct RowOrigin {
  std::size_t line = 0;  // the first line of the input is 1
  bool utf8 = false;     // the names are UTF-8 (RowsRead::utf8)
};

// Takes one row; false refuses it and ends the reading (the visitor keeps
// its own reason).
using RowVisitor = std::function<bool(const CsvRow& row, const RowOrigin& origin)>;

enum class RowsEnd {
  kEndOfInput,  // every line was read, or only blank lines followed the last row
  kStopped,     // a line that is not a row, with more than blank lines from it on
  kReadError,   // a read error ended the input
  kRefused,     // the visitor refused a row
};

struct RowsRead {
  RowsEnd end = RowsEnd::kEndOfInput;
  std::size_t rows = 0;  // rows the visitor took
  // The input began with a UTF-8 byte-order mark, or, where the code page
  // is not UTF-8, is UTF-8 without one (TextReader::Utf8WithoutMark).
  bool utf8 = false;
  std::string stop;      // kStopped: "line <n>: <why>", the likely cause where it is plain
};

// Reads `in` to its end, handing each row to `visit`:
// - a UTF-8 byte-order mark at the start is skipped (and said in RowOrigin,
//   as is UTF-8 without one);
// - the first line is the first row when it is a complete, valid row, and
//   otherwise discarded as the header (of a line of 1,000 characters or more,
//   only its first 1,000);
// - a lone CR ends lines in a file whose first line end is a lone CR;
// - reading stops at the first line that is not a row; when anything but
//   blank lines (spaces, tabs, CRs) follows from it on, that is an early stop
//   (kStopped) and `stop` says where and why.
// False on a read error or a refused row; `*read` says which.
bool ReadCsvRows(platform::TextReader& in, const RowVisitor& visit, RowsRead* read);

}  // namespace trelmox
