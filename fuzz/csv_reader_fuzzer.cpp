// Arbitrary bytes as a text playlist, read as the import reads them: the rows
// it takes, and what it says where the reading stops early.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_rows.h"
#include "text/csv_rows.h"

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
  // An early stop always says where and why, on one short line, whatever
  // the input holds.
  if (read.end == trelmox::RowsEnd::kStopped) {
    const std::string& stop = read.stop;
    if (!stop.starts_with("line ") || stop.size() > 300 || stop.find(": ") == std::string::npos ||
        stop.find('\n') != std::string::npos || stop.find('\0') != std::string::npos) {
      std::abort();
    }
  } else if (!read.stop.empty()) {
    std::abort();
  }
  return 0;
}
