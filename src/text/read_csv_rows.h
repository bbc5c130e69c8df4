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
#include "text/line_note.h"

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
  kEndOfInput,  // every line was read
  kEmpty,       // nothing but blank lines, or a byte-order mark alone, or nothing
  kNoEntry,     // a first line taken as a header, and no other line
  kStopped,     // a line that is not a row, or the input cannot be read as rows
  kReadError,   // a read error ended the input
  kRefused,     // the visitor refused a row
};

struct RowsRead {
  RowsEnd end = RowsEnd::kEndOfInput;
  std::size_t rows = 0;  // rows the visitor took
  // kStopped: "line <n>: <why>", the likely cause where it is plain;
  // kNoEntry: "line <n> was taken as a header and skipped: "<line>"".
  std::string stop;
  // What the reading did with lines it did not take as written, one note a
  // kind, in the order of their first lines.
  std::vector<LineNote> notes;
};

// Reads `in` until a line stops it or the input ends, handing each row to
// `visit`. Every line is accounted for:
// - a UTF-8 byte-order mark at the start is skipped (and said in
//   RowOrigin); UTF-16 stops the reading at once;
// - blank lines and rows of nothing but commas and blanks are skipped
//   wherever they are, and so are a spreadsheet's "sep=," line and a
//   shell's "#TYPE" line before the first line with content; a separator
//   line that names another separator stops the reading;
// - that first line is dropped when it is our header, taken as the first
//   row when it is a valid row whose words are all known, and stops the
//   reading when its fields are separated otherwise, when its words are
//   known but a field breaks its rule, or when it names our columns in
//   another order; any other first line is taken as another program's
//   header, and a note says so;
// - a line ends as LineEnds says, and a lone CR after a row's speed ends
//   the line there;
// - the first later line that is not a row stops the reading (kStopped),
//   and `stop` says where and why; nothing after it is read;
// - a byte 0x1A ends the input; lines with content after it stop the
//   reading;
// - each word a column does not know is said in one note for its column,
//   with its first line and how many lines.
// False on a read error or a refused row; `*read` says which.
bool ReadCsvRows(platform::TextReader& in, const RowVisitor& visit, RowsRead* read);

}  // namespace trelmox
