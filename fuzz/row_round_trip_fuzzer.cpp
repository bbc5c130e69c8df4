// Every row the reader accepts, written by the writer and read again, gives
// the same row up to the writer's normalisation: the loop count clamped and
// the speed rounded to two decimals.

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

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

// The whole content of a file, read without the stream layer's lock: a
// closed writer's lock can still show for a moment to an open made right
// after it in the same process (seen once in a million runs as EWOULDBLOCK),
// and what is tested here is the text, not the lock.
std::string ReadWritten(const std::string& path) {
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) std::abort();
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
  std::fclose(file);
  return bytes;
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
  // The header, then the row as one line: both end with CR LF.
  const std::string written = ReadWritten(path);
  constexpr std::string_view kHeader = "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n";
  const std::string_view text(written);
  if (!text.starts_with(kHeader) || !text.ends_with("\r\n")) std::abort();
  const std::string_view line = text.substr(kHeader.size(), text.size() - kHeader.size() - 2);
  if (line.find("\r\n") != std::string_view::npos) std::abort();

  trelmox::CsvRow again;
  if (!trelmox::ParseCsvRow(line, &again) || again.fileName != row.fileName ||
      again.loops != ClampedLoops(row.loops) || again.sizeMode != row.sizeMode ||
      again.bounce != row.bounce || again.volume != row.volume || again.style != row.style ||
      Bits(again.speed) != Bits(WrittenSpeed(row.speed))) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trelmox::fuzzing::ForEachRow(data, size, CheckRoundTrip);
  return 0;
}
