#pragma once
// The reading of a whole text playlist, row by row, as the import does it:
// the byte-order mark, the header, what ends a line, where the reading stops
// and whether that stop loses anything. The caller takes each row; the
// playlist stays on its side.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/stream/text_stream.h"
#include "text/csv_row.h"

namespace trelmox {

// Where a row was found and how its name is encoded.
struct RowOrigin {
  std::size_t line = 0;  // the first line of the input is 1
  // The input began with a UTF-8 byte-order mark: every name is UTF-8.
  // Without one each name says its encoding by its bytes alone
  // (platform::UnmarkedToWide).
  bool marked = false;
};

// Takes one row; false refuses it and ends the reading (the visitor keeps
// its own reason).
using RowVisitor = std::function<bool(const CsvRow& row, const RowOrigin& origin)>;

enum class RowsEnd {
  kEndOfInput,  // every line was read, or only blank lines followed the last row
  kEmpty,       // nothing but blank lines, or a byte-order mark alone, or nothing
  kNoEntry,     // a first line taken as a header, and no other line
  kStopped,     // a line that is not a row, with more than blank lines from it on
  kReadError,   // a read error ended the input
  kRefused,     // the visitor refused a row
};

struct RowsRead {
  RowsEnd end = RowsEnd::kEndOfInput;
  std::size_t rows = 0;  // rows the visitor took
  bool marked = false;  // the input began with a UTF-8 byte-order mark
  // kStopped: "line <n>: <why>", the likely cause where it is plain;
  // kNoEntry: "line <n> was taken as a header and skipped: "<line>"".
  std::string stop;
  // What the reading did with lines it did not take as written, each
  // "line <n>: ..." or "line <n> ...", in the order of their lines.
  std::vector<std::string> notes;
};

// Reads `in` to its end, handing each row to `visit`. Every line is
// accounted for:
// - a UTF-8 byte-order mark at the start is skipped (and said in
//   RowOrigin), and so are blank lines before the first line
//   with content;
// - that first line is dropped when it is our header (its first seven fields
//   our column names, in any letter case), taken as the first row when it is
//   a valid row whose words are all known, and stops the reading when its
//   words are known but a field breaks its rule; any other first line is
//   taken as another program's header, and a note says so;
// - a line ends as LineEnds says, and a lone CR after a row's speed with
//   text after it ends the line there;
// - reading stops at the first line that is not a row; when anything but
//   blank lines follows from it on, that is an early stop (kStopped) and
//   `stop` says where and why;
// - words a column does not know, a decimal comma after an unquoted speed
//   and lines after a byte 0x1A are each said in one note with the first
//   line and how many lines.
// False on a read error or a refused row; `*read` says which.
bool ReadCsvRows(platform::TextReader& in, const RowVisitor& visit, RowsRead* read);

}  // namespace trelmox
