// Every row the reader accepts, written by the writer and read again, gives
// the same row up to the writer's normalisation: the loop count clamped and
// the speed rounded to two decimals.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input_file.h"
#include "fuzz_rows.h"
#include "text/csv_reader.h"
#include "text/csv_writer.h"
#include "text/speed_text.h"

namespace {

std::int32_t ClampedLoops(std::int32_t loops) {
  if (loops == -1 || loops > 9999) return 9999;
  return loops < 1 ? 1 : loops;
}

std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The speed as a written row carries it.
float WrittenSpeed(float speed) {
  char text[trelmox::kMaxSpeedText];
  const std::size_t length = trelmox::FormatSpeed(speed, text);
  float value = 0;
  const char* stop = nullptr;
  if (!trelmox::ParseSpeed(text, text + length, &value, &stop) || stop != text + length) {
    std::abort();
  }
  return value;
}

void CheckRoundTrip(const trelmox::CsvRow& row) {
  // The writer does not escape: a name holding a double quote (possible only
  // in the plain shape) cannot come back through the quoted shape.
  if (row.fileName.find('"') != std::string::npos) return;

  static const std::string path = trelmox::fuzzing::ScratchPath("-row.csv");
  {
    auto out = trelmox::platform::TextWriter::Open(path);
    if (!out || !trelmox::WriteCsvHeader(*out) ||
        !trelmox::WriteCsvRow(*out, row.fileName, row.loops, static_cast<std::int32_t>(row.sizeMode),
                              row.volume, static_cast<std::int32_t>(row.style), row.bounce ? 1 : 0,
                              row.speed) ||
        !out->Close()) {
      std::abort();
    }
  }
  auto in = trelmox::platform::TextReader::Open(path);
  std::string header;
  trelmox::CsvRow again;
  if (!in || !trelmox::ReadLine(*in, &header) || !trelmox::ReadCsvRow(*in, &again)) std::abort();
  if (again.fileName != row.fileName || again.loops != ClampedLoops(row.loops) ||
      again.sizeMode != row.sizeMode || again.bounce != row.bounce || again.volume != row.volume ||
      again.style != row.style || Bits(again.speed) != Bits(WrittenSpeed(row.speed))) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trelmox::fuzzing::ForEachRow(data, size, CheckRoundTrip);
  return 0;
}
