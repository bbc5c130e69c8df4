#include "text/csv_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>  // the compiler's vector operations, no system header
#endif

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

constexpr auto kMaxLine = static_cast<std::size_t>(kMaxLineLength);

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

// A byte of a name that the line cannot carry as it is: a double quote
// (doubled on writing) or one that the writer refuses.
constexpr bool NeedsCare(unsigned char byte) {
  return byte == '"' || byte == '\n' || byte == '\x1a' || byte == '\0';
}

#ifdef __SSE2__
// Pays: 100,000 benchmark rows take 37.4 M instructions to write here, 57.3 M in words.
constexpr std::size_t kStep = 16;

bool StepIsPlain(const char* bytes) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i hits =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')),
                                _mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))),
                   _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\x1a')),
                                _mm_cmpeq_epi8(block, _mm_setzero_si128())));
  return _mm_movemask_epi8(hits) == 0;
}
#else
constexpr std::size_t kStep = sizeof(std::uint64_t);

// True when none of the eight bytes of `word` needs care. A byte that equals
// `c` is a zero byte of word ^ (c in every byte), and a word holds a zero
// byte exactly when subtracting one from every byte borrows into a high bit
// that the byte itself does not have.
constexpr bool WordIsPlain(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const auto zeros = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  return (zeros(word) | zeros(word ^ ('"' * kOnes)) | zeros(word ^ ('\n' * kOnes)) |
          zeros(word ^ (0x1A * kOnes))) == 0;
}

bool StepIsPlain(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return WordIsPlain(word);
}
#endif

// True when no byte of `name` needs care: a step of sixteen bytes where the
// processor has SSE2 (every x86-64 one), of eight elsewhere, the last step
// ending at the name's end (it may look again at bytes the one before it
// saw, which costs less than a loop over the few left).
bool IsPlain(std::string_view name) {
  const char* const bytes = name.data();
  const std::size_t size = name.size();
  if (size < kStep) {
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return NeedsCare(static_cast<unsigned char>(c)); });
  }
  for (std::size_t i = 0; i + kStep < size; i += kStep) {
    if (!StepIsPlain(bytes + i)) return false;
  }
  return StepIsPlain(bytes + size - kStep);
}

}  // namespace

std::int32_t ClampLoops(std::int32_t loops) {
  // -1 stands for endless looping, which the text shows as the most loops.
  if (loops == -1 || loops > 9999) return 9999;
  if (loops < 1) return 1;
  return loops;
}

bool WriteCsvHeader(platform::TextWriter& out) {
  out.Write("File,Loops,Size,Bounce,Volume %,Style,Speed,\n");
  return out.Ok();
}

bool WriteCsvRow(platform::TextWriter& out, const CsvRow& row, std::string* refusal) {
  const std::string_view name = row.fileName;
  // Most names hold no byte that needs care: they go into the line as they are.
  const bool plain = !name.empty() && IsPlain(name);
  // The reader takes an empty field for no field, a line feed or 0x1A for
  // the end of the line or the input, and a NUL for the end of the text.
  const char* why = plain                  ? nullptr
                    : name.empty()         ? "the name is empty"
                    : Holds(name, '\n')    ? "the name holds a line feed"
                    : Holds(name, '\x1a')  ? "the name holds the byte 0x1A, which ends the text on reading"
                    : Holds(name, '\0')    ? "the name holds a NUL byte"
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
  if (length > kMaxLine) {
    *refusal = "its line would be " + std::to_string(length) + " bytes long, and a line holds at most " +
               std::to_string(kMaxLine);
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
  std::array<char, kMaxLine> line;
  putLine(line.data());
  return out.WriteLine(std::string_view(line.data(), length));
}

}  // namespace trelmox
