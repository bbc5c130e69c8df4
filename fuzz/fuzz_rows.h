#pragma once
// Reads a fuzzer's input as the import reads a text playlist, in memory,
// through the import's own row loop.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/memory_stream.h"
#include "text/read_csv_rows.h"

namespace trelmox::fuzzing {

// Hands every row to `visit` (which returns whether it takes it) and returns
// how the reading ended.
template <typename Visit>
RowsRead ReadRows(const std::uint8_t* data, std::size_t size, Visit visit) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto in = testing::ReadFromMemory(bytes);
  RowsRead read;
  ReadCsvRows(*in, visit, &read);
  return read;
}

}  // namespace trelmox::fuzzing
