// Arbitrary bytes as a text playlist, read row by row until the reader stops.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trelmox::fuzzing::ForEachRow(data, size, [](const trelmox::CsvRow& row) {
    // Every accepted row keeps within the reader's limits.
    if (row.fileName.empty() || row.fileName.size() > 259) std::abort();
  });
  return 0;
}
