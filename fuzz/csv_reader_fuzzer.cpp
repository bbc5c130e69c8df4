// Arbitrary bytes as a text playlist, read row by row until the reader stops.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_input_file.h"
#include "text/csv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = trelmox::fuzzing::ScratchPath(".csv");
  trelmox::fuzzing::WriteScratch(path, data, size);
  auto in = trelmox::platform::TextReader::Open(path);
  if (!in) std::abort();
  std::string header;
  trelmox::ReadLine(*in, &header);
  trelmox::CsvRow row;
  while (trelmox::ReadCsvRow(*in, &row)) {
    // Every accepted row keeps within the reader's limits.
    if (row.fileName.empty() || row.fileName.size() > 259) std::abort();
  }
  return 0;
}
