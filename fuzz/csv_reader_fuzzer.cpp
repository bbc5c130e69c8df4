// Arbitrary bytes as a text playlist, read row by row until the reader stops,
// then what the import does at a stop: the reason in words and the look at the
// rest of the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_rows.h"
#include "platform/stream/memory_stream.h"
#include "text/csv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trelmox::fuzzing::ForEachRow(data, size, [](const trelmox::CsvRow& row) {
    // Every accepted row has a name, and no name longer than a line.
    if (row.fileName.empty() || row.fileName.size() > 999) std::abort();
  });

  // Each line parsed with its reason: a rejected line always says why.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto in = trelmox::platform::ReadFromMemory(bytes);
  trelmox::LineBuffer buffer;
  for (int lines = 0; lines < 64; ++lines) {
    const trelmox::LineRead line = trelmox::ReadLineFrom(*in, buffer);
    if (line.kind == trelmox::LineKind::kEnd) break;
    if (line.raw.size() > 999) std::abort();
    if (line.kind != trelmox::LineKind::kText) {
      // As the import decides whether the input ends in blank lines only;
      // an empty line is always blank.
      if (line.raw.empty() && !line.IsBlank()) std::abort();
      trelmox::RestIsBlank(*in);
      break;
    }
    trelmox::CsvRow row;
    std::string why;
    if (!trelmox::ParseCsvRow(line.text, &row, &why) && why.empty()) std::abort();
  }
  return 0;
}
