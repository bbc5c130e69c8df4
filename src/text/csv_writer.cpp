#include "text/csv_writer.h"

#include <array>
#include <charconv>
#include <string>

#include "text/csv_row.h"
#include "text/speed_text.h"

namespace trelmox {

namespace {

// The most characters a 32-bit integer takes: sign and 10 digits.
constexpr std::size_t kMaxIntegerText = 11;

std::int32_t ClampLoops(std::int32_t loops) {
  // -1 stands for endless looping, which the text shows as the most loops.
  if (loops == -1 || loops > 9999) return 9999;
  if (loops < 1) return 1;
  return loops;
}

void AppendInteger(std::int32_t value, std::string* line) {
  std::array<char, kMaxIntegerText> text;
  char* end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  line->append(text.data(), static_cast<std::size_t>(end - text.data()));
}

}  // namespace

bool WriteCsvHeader(platform::TextWriter& out) {
  out.Write("File,Loops,Size,Bounce,Volume %,Style,Speed,\n");
  return out.ok();
}

bool WriteCsvRow(platform::TextWriter& out, std::string_view fileName, std::int32_t loops,
                 std::int32_t size, std::int32_t volume, std::int32_t style, std::uint8_t bounce,
                 float speed) {
  // The whole line goes to the stream at once. Nothing is escaped: the name
  // stands between the quotes as it is.
  std::string line;
  line.reserve(fileName.size() + 96);
  line += '"';
  line += fileName;
  line += "\",";
  AppendInteger(ClampLoops(loops), &line);
  line += ',';
  line += SizeWord(size);
  line += ',';
  line += bounce != 0 ? "yes" : "no";
  line += ',';
  AppendInteger(volume, &line);
  line += ',';
  line += StyleWord(style);
  line += ',';
  std::array<char, kMaxSpeedText> speedText;
  line.append(speedText.data(), FormatSpeed(speed, speedText.data()));
  line += '\n';
  out.Write(line);
  return out.ok();
}

}  // namespace trelmox
