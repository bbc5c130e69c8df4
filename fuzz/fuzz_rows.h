#pragma once
// Reads a fuzzer's input as the import reads a text playlist: the first line
// skipped, then row after row until the first line that is not one.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input_file.h"
#include "text/csv_reader.h"

namespace trelmox::fuzzing {

template <typename Visit>
void ForEachRow(const std::uint8_t* data, std::size_t size, Visit visit) {
  static const std::string path = ScratchPath(".csv");
  WriteScratch(path, data, size);
  auto in = platform::TextReader::Open(path);
  if (!in) std::abort();
  std::string header;
  ReadLine(*in, &header);
  CsvRow row;
  while (ReadCsvRow(*in, &row)) visit(row);
}

}  // namespace trelmox::fuzzing
