#include "text/csv_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/byte_search.h"
#include "text/csv_reader.h"
#include "text/speed_text.h"

namespace trelmox {

namespace {

// The most characters a 32-bit integer takes: sign and 10 digits.
constexpr std::size_t kMaxIntegerText = 11;

// Everything after the name: quote, six commas, two integers, three words
// and the speed.
constexpr std::size_t kMaxRowTail =
    1 + 6 + 2 * kMaxIntegerText + 2 * kLongestColumnWord + 3 + kMaxSpeedText;

char* Put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* PutInteger(char* out, std::int32_t value) {
  return std::to_chars(out, out + kMaxIntegerText, value).ptr;
}

// Writes the part of the row after the name at `out` (room for kMaxRowTail
// characters); returns the end.
char* PutRowTail(char* out, const CsvRow& row) {
  *out++ = '"';
  *out++ = ',';
  out = PutInteger(out, ClampLoops(row.loops));
  *out++ = ',';
  out = Put(out, SizeWord(row.sizeMode));
  *out++ = ',';
  out = Put(out, row.bounce ? std::string_view("yes") : std::string_view("no"));
  *out++ = ',';
  out = PutInteger(out, row.volume);
  *out++ = ',';
  out = Put(out, StyleWord(row.style));
  *out++ = ',';
  out += FormatSpeed(row.speed, out);
  return out;
}

bool Holds(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

// True when the name holds no byte that the line cannot carry as it is: a
// double quote (doubled on writing) or one that the writer refuses.
bool IsPlain(std::string_view name) {
  return text_detail::FirstOf<'"', '\n', '\x1a', '\0'>(name.data(), name.size()) == name.size();
}

}  // namespace

std::int32_t ClampLoops(std::int32_t loops) {
  // -1 stands for endless looping, which the text shows as the most loops.
  if (loops == -1 || loops > 9999) return 9999;
  if (loops < 1) return 1;
  return loops;
}

bool WriteCsvHeader(platform::TextWriter& out) {
  for (const std::string_view name : kColumnNames) {
    if (!out.Write(name) || !out.Write(",")) return false;
  }
  return out.Write("\n");
}

bool WriteCsvRow(platform::TextWriter& out, const CsvRow& row, std::string* refusal) {
  const std::string_view name = row.fileName;
  // Most names hold no byte that needs care: they go into the line as they are.
  const bool plain = !name.empty() && IsPlain(name);
  // The reader takes an empty field for no field, a line feed or 0x1A for
  // the end of the line or the input, and a NUL for the end of the text.
  const char* why = plain               ? nullptr
                    : name.empty()      ? "the name is empty"
                    : Holds(name, '\n') ? "the name holds a line feed"
                    : Holds(name, '\x1a')
                        ? "the name holds the byte 0x1A, which ends the text on reading"
                    : Holds(name, '\0') ? "the name holds a NUL byte"
                                        : nullptr;
  if (why != nullptr) {
    refusal->assign(why);
    return false;
  }

  std::array<char, kMaxRowTail> tail;
  const auto tailLength = static_cast<std::size_t>(PutRowTail(tail.data(), row) - tail.data());
  const auto quotes =
      plain ? std::size_t{0} : static_cast<std::size_t>(std::count(name.begin(), name.end(), '"'));
  const std::size_t length = 1 + name.size() + quotes + tailLength;
  if (length > kMaxLineLength) {
    *refusal = "its line would be " + std::to_string(length) +
               " bytes long, and a line holds at most " + std::to_string(kMaxLineLength);
    return false;
  }

  // The line holds no line feed after the checks above, so the stream need
  // not look for one. It is built in the stream's buffer where that has
  // room, and otherwise here, to go to the stream at once.
  const auto putLine = [&](char* next) {
    *next++ = '"';
    if (plain) next = Put(next, name);
    for (std::string_view rest = plain ? std::string_view() : name; !rest.empty();) {
      const std::size_t run = std::min(rest.find('"'), rest.size());
      next = Put(next, rest.substr(0, run));
      rest.remove_prefix(run);
      if (!rest.empty()) {
        next = Put(next, "\"\"");
        rest.remove_prefix(1);
      }
    }
    Put(next, std::string_view(tail.data(), tailLength));
  };
  if (char* const room = out.LineRoom(length)) {
    putLine(room);
    out.EndLine(length);
    return true;
  }
  std::array<char, kMaxLineLength> line;
  putLine(line.data());
  return out.Write(std::string_view(line.data(), length)) && out.Write("\n");
}

}  // namespace trelmox
