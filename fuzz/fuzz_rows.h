#pragma once
// Reads a fuzzer's input as the import reads a text playlist, in memory: the
// first line skipped, then row after row until the first line that is not
// one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/stream/memory_stream.h"
#include "text/csv_reader.h"

namespace trelmox::fuzzing {

template <typename Visit>
void ForEachRow(const std::uint8_t* data, std::size_t size, Visit visit) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto in = platform::ReadFromMemory(bytes);
  std::string header;
  ReadLine(*in, &header);
  CsvRow row;
  while (ReadCsvRow(*in, &row)) visit(row);
}

}  // namespace trelmox::fuzzing
