#include "text/csv_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/strings.h"
#include "text/speed_text.h"

namespace trelmox {

namespace {

// Longest text of each word field; a longer one is no row.
constexpr std::size_t kMaxFileName = 259;
constexpr std::size_t kMaxSizeWord = 19;
constexpr std::size_t kMaxBounceWord = 4;
constexpr std::size_t kMaxStyleWord = 19;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Walks an entry line field by field. Each step returns false when the line
// does not continue as the row pattern requires.
class RowScanner {
 public:
  explicit RowScanner(std::string_view line) : next_(line.data()), end_(line.data() + line.size()) {}

  // The character itself must come next.
  bool Expect(char c) {
    if (next_ == end_ || *next_ != c) return false;
    ++next_;
    return true;
  }

  // One to `maxLength` characters, taken as they stand up to `delimiter` or
  // the end of the line (the delimiter is left for Expect).
  bool Text(char delimiter, std::size_t maxLength, std::string_view* text) {
    const char* start = next_;
    const void* found = std::memchr(next_, delimiter, static_cast<std::size_t>(end_ - next_));
    next_ = found != nullptr ? static_cast<const char*>(found) : end_;
    const auto length = static_cast<std::size_t>(next_ - start);
    if (length == 0 || length > maxLength) return false;
    *text = std::string_view(start, length);
    return true;
  }

  // Optional white space, an optional sign and one or more digits. The digits
  // accumulate in 32-bit arithmetic that wraps, and the sign applies last.
  bool Integer(std::int32_t* value) {
    while (next_ != end_ && IsSpace(*next_)) ++next_;
    bool negative = false;
    if (next_ != end_ && (*next_ == '+' || *next_ == '-')) {
      negative = *next_ == '-';
      ++next_;
    }
    const char* digits = next_;
    std::uint32_t magnitude = 0;
    for (; next_ != end_ && *next_ >= '0' && *next_ <= '9'; ++next_) {
      magnitude = magnitude * 10u + static_cast<std::uint32_t>(*next_ - '0');
    }
    if (next_ == digits) return false;
    if (negative) magnitude = 0u - magnitude;
    *value = static_cast<std::int32_t>(magnitude);
    return true;
  }

  bool Speed(float* value) {
    const char* stop = nullptr;
    if (!ParseSpeed(next_, end_, value, &stop)) return false;
    next_ = stop;
    return true;
  }

 private:
  const char* next_;
  const char* end_;
};

bool Is(std::string_view word, std::string_view expected) {
  return platform::CompareNoCase(word, expected) == 0;
}

SizeMode SizeOfWord(std::string_view word) {
  for (std::int32_t size = 0; size <= static_cast<std::int32_t>(SizeMode::DoubleOriginal); ++size) {
    if (Is(word, SizeWord(size))) return static_cast<SizeMode>(size);
  }
  return SizeMode::Maximized;
}

ScreenStyle StyleOfWord(std::string_view word) {
  if (Is(word, "Monitor")) return ScreenStyle::Monitor;
  if (Is(word, "Desktop")) return ScreenStyle::Desktop;
  return ScreenStyle::Monitor;
}

constexpr auto kMaxLine = static_cast<std::size_t>(kMaxLineLength);

// The number of bytes at `text` before the first line feed, CR or 0x1A, at
// most `size`: each search narrows the range of the next.
std::size_t PlainBytes(const char* text, std::size_t size) {
  for (const char stop : {'\n', '\r', '\x1a'}) {
    const void* found = std::memchr(text, stop, size);
    if (found != nullptr) size = static_cast<std::size_t>(static_cast<const char*>(found) - text);
  }
  return size;
}

// ReadLine's work: the line's text, or an empty view when ReadLine gives
// false. The text lies in the stream's buffer when the whole line was there,
// else in `buffer`; either stays valid until the stream is read again.
std::string_view ReadLineText(platform::TextReader& in,
                              std::array<char, kMaxLine>& buffer) {
  // Most lines lie whole in the stream's buffer, line feed (or CR LF)
  // included, with nothing else to translate: they are taken where they are.
  const std::string_view whole = in.Buffered();
  const std::size_t wholeRoom = std::min(whole.size(), kMaxLine);
  const std::size_t wholeLength = PlainBytes(whole.data(), wholeRoom);
  std::size_t lineEnd = 0;
  if (wholeLength < wholeRoom && whole[wholeLength] == '\n') {
    lineEnd = 1;
  } else if (wholeLength < wholeRoom && whole[wholeLength] == '\r' &&
             wholeLength + 1 < whole.size() && whole[wholeLength + 1] == '\n') {
    lineEnd = 2;
  }
  if (wholeLength > 0 && lineEnd > 0 && whole[0] != '\0') {
    in.Skip(wholeLength + lineEnd);
    const std::string_view text = whole.substr(0, wholeLength);
    // The text ends at the first NUL byte.
    return text.substr(0, text.find('\0'));
  }

  std::size_t length = 0;
  // A line feed that comes first stays unread.
  while (length < kMaxLine) {
    // Plain bytes are taken straight from the stream's buffer, up to the line
    // feed or a byte that needs the stream's translation.
    const std::string_view pending = in.Buffered();
    const std::size_t room = std::min(pending.size(), kMaxLine - length);
    const std::size_t plain = PlainBytes(pending.data(), room);
    std::memcpy(buffer.data() + length, pending.data(), plain);
    in.Skip(plain);
    length += plain;
    if (plain < room && pending[plain] == '\n') break;
    if (length == kMaxLine) break;
    // A CR, a 0x1A byte or the end of the buffer: one character through the
    // stream's translation.
    const int c = in.Peek();
    if (c == platform::TextReader::kEnd || c == '\n') break;
    buffer[length++] = static_cast<char>(in.Get());
  }
  // One more character ends the line: its line feed, or the end of input. A
  // line that is empty or begins with a NUL byte leaves its line feed unread,
  // so no later line is read either.
  if (length == 0 || buffer[0] == '\0') return {};
  const int c = in.Get();
  // Anything else is the 1,000th character of an overlong line, now
  // consumed; the next read starts at the 1,001st.
  if (c != '\n' && c != platform::TextReader::kEnd) return {};
  // A line cut short by a read error is no line either.
  if (in.failed()) return {};
  // The text ends at the first NUL byte.
  const std::string_view text(buffer.data(), length);
  return text.substr(0, text.find('\0'));
}

}  // namespace

bool ReadLine(platform::TextReader& in, std::string* line) {
  std::array<char, kMaxLine> buffer;
  line->assign(ReadLineText(in, buffer));
  return !line->empty();
}

bool ParseCsvRow(std::string_view line, CsvRow* row) {
  // As a C string, the line ends at a NUL byte.
  line = line.substr(0, line.find('\0'));
  RowScanner scan(line);
  std::string_view fileName;
  // Quoted: "name",... with any character but a double quote in the name.
  // Plain: name,... with any character but a comma, the line's first
  // character included (a blank before a quote makes the line plain).
  const bool quoted = !line.empty() && line.front() == '"';
  if (quoted) {
    if (!scan.Expect('"') || !scan.Text('"', kMaxFileName, &fileName) || !scan.Expect('"')) {
      return false;
    }
  } else if (!scan.Text(',', kMaxFileName, &fileName)) {
    return false;
  }

  std::int32_t loops = 0;
  std::int32_t volume = 0;
  std::string_view sizeWord;
  std::string_view bounceWord;
  std::string_view styleWord;
  float speed = 0.0f;
  // Every delimiter must come right after its field; whatever follows the
  // speed is ignored.
  if (!scan.Expect(',') || !scan.Integer(&loops) || !scan.Expect(',') ||
      !scan.Text(',', kMaxSizeWord, &sizeWord) || !scan.Expect(',') ||
      !scan.Text(',', kMaxBounceWord, &bounceWord) || !scan.Expect(',') ||
      !scan.Integer(&volume) || !scan.Expect(',') ||
      !scan.Text(',', kMaxStyleWord, &styleWord) || !scan.Expect(',') || !scan.Speed(&speed)) {
    return false;
  }

  row->fileName.assign(fileName);
  row->loops = loops;
  row->sizeMode = SizeOfWord(sizeWord);
  row->bounce = Is(bounceWord, "yes");
  row->volume = volume;
  row->style = StyleOfWord(styleWord);
  row->speed = speed;
  return true;
}

bool ReadCsvRow(platform::TextReader& in, CsvRow* row) {
  std::array<char, kMaxLine> buffer;
  const std::string_view line = ReadLineText(in, buffer);
  if (line.empty()) return false;
  return ParseCsvRow(line, row);
}

}  // namespace trelmox
