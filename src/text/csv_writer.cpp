#include "text/csv_writer.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "text/csv_row.h"
#include "text/speed_text.h"

namespace trelmox {

namespace {

// The most characters a 32-bit integer takes: sign and 10 digits.
constexpr std::size_t kMaxIntegerText = 11;

// Everything after the name: quote, six commas, two integers, three words,
// the speed and the line feed.
constexpr std::size_t kMaxRowTail =
    1 + 6 + 2 * kMaxIntegerText + 2 * kMaxColumnWord + 3 + kMaxSpeedText + 1;

// A row whose name fits this buffer is assembled in it and written at once.
constexpr std::size_t kRowBuffer = 512;
static_assert(kMaxRowTail < kRowBuffer);

std::int32_t ClampLoops(std::int32_t loops) {
  // -1 stands for endless looping, which the text shows as the most loops.
  if (loops == -1 || loops > 9999) return 9999;
  if (loops < 1) return 1;
  return loops;
}

char* Put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* PutInteger(char* out, std::int32_t value) {
  return std::to_chars(out, out + kMaxIntegerText, value).ptr;
}

// Writes the part of the row after the name at `out` (room for kMaxRowTail
// characters); returns the end.
char* PutRowTail(char* out, std::int32_t loops, std::string_view sizeWord, std::int32_t volume,
                 std::string_view styleWord, std::uint8_t bounce, float speed) {
  *out++ = '"';
  *out++ = ',';
  out = PutInteger(out, ClampLoops(loops));
  *out++ = ',';
  out = Put(out, sizeWord);
  *out++ = ',';
  out = Put(out, bounce != 0 ? std::string_view("yes") : std::string_view("no"));
  *out++ = ',';
  out = PutInteger(out, volume);
  *out++ = ',';
  out = Put(out, styleWord);
  *out++ = ',';
  out += FormatSpeed(speed, out);
  *out++ = '\n';
  return out;
}

}  // namespace

bool WriteCsvHeader(platform::TextWriter& out) {
  out.Write("File,Loops,Size,Bounce,Volume %,Style,Speed,\n");
  return out.ok();
}

bool WriteCsvRow(platform::TextWriter& out, std::string_view fileName, std::int32_t loops,
                 std::int32_t size, std::int32_t volume, std::int32_t style, std::uint8_t bounce,
                 float speed) {
  // Nothing is escaped: the name stands between the quotes as it is. A row
  // that fits the buffer goes to the stream at once; a longer name is
  // written in pieces, which gives the same text.
  const std::string_view sizeWord = SizeWord(size);
  const std::string_view styleWord = StyleWord(style);
  std::array<char, kRowBuffer> line;
  char* next = line.data();
  if (1 + fileName.size() + kMaxRowTail <= line.size()) {
    *next++ = '"';
    next = Put(next, fileName);
  } else {
    out.Write("\"");
    out.Write(fileName);
  }
  next = PutRowTail(next, loops, sizeWord, volume, styleWord, bounce, speed);
  out.Write(std::string_view(line.data(), static_cast<std::size_t>(next - line.data())));
  return out.ok();
}

}  // namespace trelmox
