// Arbitrary bytes as a text playlist, read as the import reads them: the rows
// it takes, and what it says where the reading stops early.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_rows.h"
#include "text/read_csv_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t rows = 0;
  std::size_t lastLine = 0;
  const trelmox::RowsRead read = trelmox::fuzzing::ReadRows(
      data, size, [&](const trelmox::CsvRow& row, const trelmox::RowOrigin& origin) {
        // Every accepted row has a name, and no name longer than a line;
        // rows come from lines further down, each counted once.
        if (row.fileName.empty() || row.fileName.size() > 999) std::abort();
        if (origin.line <= lastLine) std::abort();
        lastLine = origin.line;
        ++rows;
        return true;
      });
  if (read.rows != rows || read.end == trelmox::RowsEnd::kRefused ||
      read.end == trelmox::RowsEnd::kReadError) {
    std::abort();
  }
  // An early stop always says where and why, and every note what it did
  // with which line, each on one short line, whatever the input holds.
  const auto oneShortLine = [](const std::string& text) {
    return text.starts_with("line ") && text.size() <= 300 && text.find('\n') == std::string::npos &&
           text.find('\0') == std::string::npos;
  };
  const bool stopped = read.end == trelmox::RowsEnd::kStopped || read.end == trelmox::RowsEnd::kNoEntry;
  if (stopped ? !oneShortLine(read.stop) || read.stop.find(": ") == std::string::npos : !read.stop.empty()) {
    std::abort();
  }
  for (const trelmox::LineNote& note : read.notes) {
    if (!oneShortLine(note.Said())) std::abort();
  }
  return 0;
}
