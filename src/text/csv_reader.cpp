#include "text/csv_reader.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>  // the compiler's vector operations, no system header
#endif

#include "platform/strings.h"
#include "text/number_text.h"
#include "text/shown_text.h"
#include "text/speed_text.h"

namespace trelmox {

namespace {

using text_detail::IsDigit;
using text_detail::SkipSpaceAndSign;

// Longest content of each word field; a longer one is no row. The file name
// has no limit of its own: the line's is enough.
constexpr std::size_t kMaxSizeWordLength = 19;
constexpr std::size_t kMaxBounceWordLength = 4;
constexpr std::size_t kMaxStyleWordLength = 19;

constexpr auto kMaxLine = static_cast<std::size_t>(kMaxLineLength);

enum class Column { kFile, kLoops, kSize, kBounce, kVolume, kStyle, kSpeed };

std::string_view ColumnName(Column column) {
  constexpr std::string_view kNames[] = {"File",     "Loops", "Size", "Bounce",
                                         "Volume %", "Style", "Speed"};
  return kNames[static_cast<int>(column)];
}

// Optional white space, an optional sign and one or more digits that fill
// the text. The digits accumulate in 32-bit arithmetic that wraps, and the
// sign applies last.
bool ReadInteger(std::string_view text, std::int32_t* value) {
  const char* next = text.data();
  const char* const end = next + text.size();
  const bool negative = SkipSpaceAndSign(&next, end);
  const char* const digits = next;
  std::uint32_t magnitude = 0;
  for (; next != end && IsDigit(*next); ++next) {
    magnitude = magnitude * 10u + static_cast<std::uint32_t>(*next - '0');
  }
  if (next == digits || next != end) return false;
  if (negative) magnitude = 0u - magnitude;
  *value = static_cast<std::int32_t>(magnitude);
  return true;
}

// The first comma in [next, end), or end. The fields after the name are a
// few characters long: one look at sixteen bytes (with SSE2), or a short
// look byte by byte, costs less than a call.
const char* FindComma(const char* next, const char* end) {
#ifdef __SSE2__
  if (end - next >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next));
    const auto commas =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(','))));
    if (commas != 0) return next + std::countr_zero(commas);
    next += 16;
  }
#endif
  constexpr std::ptrdiff_t kShortLook = 16;
  const char* const shortEnd = end - next > kShortLook ? next + kShortLook : end;
  for (; next != shortEnd; ++next) {
    if (*next == ',') return next;
  }
  if (next == end) return end;
  const void* comma = std::memchr(next, ',', static_cast<std::size_t>(end - next));
  return comma != nullptr ? static_cast<const char*>(comma) : end;
}

// "<Column> "<value>"": a column and its value as found, cut short.
std::string ColumnValue(Column column, std::string_view value) {
  std::string shown(ColumnName(column));
  return shown.append(" ").append(QuotedText(value, kShownValueLength));
}

// True when a number's text stops at a comma that digits follow, as in
// "1,25" written where "." is not the decimal point.
bool HasDecimalComma(std::string_view value, const char* stop) {
  const char* const end = value.data() + value.size();
  return stop != nullptr && stop + 1 < end && *stop == ',' && IsDigit(stop[1]);
}

// Walks an entry line field by field. Each step returns false, with the
// reason in `*why` when one is wanted, where the line does not continue as an
// entry line must.
class RowScanner {
 public:
  RowScanner(std::string_view line, std::string* why)
      : next_(line.data()), end_(line.data() + line.size()), why_(why) {}

  // "the <column> field <what>", for a field with nothing to show.
  bool Fail(Column column, std::string_view what) {
    if (why_ != nullptr) why_->assign("the ").append(ColumnName(column)).append(" field ").append(what);
    return false;
  }

  // "<column> "<value>" <what>"; "the <column> field <what>" when there is
  // no value to show.
  bool Fail(Column column, std::string_view value, std::string_view what) {
    if (value.empty()) return Fail(column, what);
    if (why_ != nullptr) why_->assign(ColumnValue(column, value)).append(" ").append(what);
    return false;
  }

  // The content of a field other than the speed, and the comma after it.
  // A field that begins with a double quote is quoted: it runs to the double
  // quote that no second one follows, each pair inside standing for one, and
  // the comma must come right after it. Any other field runs to the next
  // comma, taken as it stands. The content lies in the line or, when it held
  // a pair of quotes, in `scratch`.
  bool Field(Column column, std::string& scratch, std::string_view* content) {
    // Most fields are unquoted and a comma ends them: taken here, with no
    // call; everything else goes the whole way.
    if (next_ != end_ && *next_ != '"') {
      const char* const comma = FindComma(next_, end_);
      if (comma != end_) {
        *content = std::string_view(next_, static_cast<std::size_t>(comma - next_));
        next_ = comma + 1;
        return true;
      }
    }
    return AnyField(column, scratch, content);
  }

  // The speed, the last field: quoted, its content must be a number and
  // nothing else; unquoted, the number ends where its text does, and
  // whatever follows it on the line is ignored.
  bool Speed(float* value) {
    const char* stop = nullptr;
    std::string scratch;
    std::string_view content;
    if (next_ != end_ && *next_ == '"') {
      if (!Quoted(Column::kSpeed, scratch, &content)) return false;
      const char* end = content.data() + content.size();
      if (ParseSpeed(content.data(), end, value, &stop) && stop == end) return true;
    } else {
      if (ParseSpeed(next_, end_, value, &stop)) return true;
      content = std::string_view(next_, static_cast<std::size_t>(FindComma(next_, end_) - next_));
      stop = nullptr;
    }
    if (content.empty()) return Fail(Column::kSpeed, "is empty");
    return Fail(Column::kSpeed, content,
                HasDecimalComma(content, stop)
                    ? "is not a number (numbers take \".\" as the decimal point)"
                    : "is not a number");
  }

 private:
  // Field, quoted or not, up to its comma or its failure.
  bool AnyField(Column column, std::string& scratch, std::string_view* content) {
    if (next_ != end_ && *next_ == '"') {
      if (!Quoted(column, scratch, content)) return false;
    } else {
      const char* start = next_;
      next_ = FindComma(next_, end_);
      *content = std::string_view(start, static_cast<std::size_t>(next_ - start));
    }
    if (next_ == end_) {
      if (why_ != nullptr) {
        why_->assign("the line ends after the ").append(ColumnName(column)).append(" field");
        if (!content->empty()) why_->append(" ").append(QuotedText(*content, kShownValueLength));
      }
      return false;
    }
    if (*next_ != ',') return Fail(column, *content, "goes on after its closing double quote");
    ++next_;
    return true;
  }

  bool Quoted(Column column, std::string& scratch, std::string_view* content) {
    const char* const start = ++next_;
    bool copied = false;
    for (;;) {
      const void* found = std::memchr(next_, '"', static_cast<std::size_t>(end_ - next_));
      if (found == nullptr) {
        const std::string_view rest(start, static_cast<std::size_t>(end_ - start));
        return Fail(column, rest, "has no closing double quote");
      }
      const char* quote = static_cast<const char*>(found);
      if (quote + 1 != end_ && quote[1] == '"') {
        // A pair stands for one double quote: keep the first of the two.
        if (!copied) scratch.clear();
        scratch.append(copied ? next_ : start, quote + 1);
        copied = true;
        next_ = quote + 2;
        continue;
      }
      if (copied) {
        scratch.append(next_, quote);
        *content = scratch;
      } else {
        *content = std::string_view(start, static_cast<std::size_t>(quote - start));
      }
      next_ = quote + 1;
      return true;
    }
  }

  const char* next_;
  const char* end_;
  std::string* why_;
};

bool Is(std::string_view word, std::string_view expected) {
  return platform::EqualNoCase(word, expected);
}

// A word spelt as the writer spells it is found byte for byte first, which
// costs less than comparing without letter case; any other spelling goes
// through that comparison. No two words of a column are equal without regard
// to case, so either way finds the same word.
RowSize SizeOfWord(std::string_view word) {
  constexpr auto kWords = static_cast<std::int32_t>(RowSize::Unknown);
  for (std::int32_t size = 0; size < kWords; ++size) {
    if (word == SizeWord(static_cast<RowSize>(size))) return static_cast<RowSize>(size);
  }
  for (std::int32_t size = 0; size < kWords; ++size) {
    if (Is(word, SizeWord(static_cast<RowSize>(size)))) return static_cast<RowSize>(size);
  }
  return RowSize::Maximized;
}

RowStyle StyleOfWord(std::string_view word) {
  if (word == "Monitor") return RowStyle::Monitor;
  return word == "Desktop" || Is(word, "Desktop") ? RowStyle::Desktop : RowStyle::Monitor;
}

bool BounceOfWord(std::string_view word) {
  if (word == "no") return false;
  return word == "yes" || Is(word, "yes");
}

// The number of bytes at `text` before the first line feed, CR or 0x1A, at
// most `size`. Where the processor has SSE2, sixteen bytes are looked at a
// time for all three at once; the rest, or all of it elsewhere, by searches
// that each narrow the range of the next.
std::size_t PlainBytes(const char* text, std::size_t size) {
  std::size_t done = 0;
#ifdef __SSE2__
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  const __m128i endOfText = _mm_set1_epi8('\x1a');
  for (; size - done >= 16; done += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + done));
    const __m128i stops = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(block, lineFeed), _mm_cmpeq_epi8(block, carriageReturn)),
        _mm_cmpeq_epi8(block, endOfText));
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (found != 0) return done + static_cast<std::size_t>(std::countr_zero(found));
  }
#endif
  const char* const rest = text + done;
  std::size_t restSize = size - done;
  for (const char stop : {'\n', '\r', '\x1a'}) {
    const void* found = std::memchr(rest, stop, restSize);
    if (found != nullptr) restSize = static_cast<std::size_t>(static_cast<const char*>(found) - rest);
  }
  return done + restSize;
}

std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// PlainBytes, and in `*text` how many of those bytes come before the first
// NUL (all of them when none does). With SSE2 the NUL is looked for in the
// same pass, and searched for again only in the rare line that has one.
std::size_t PlainBytesAndText(const char* bytes, std::size_t size, std::size_t* text) {
#ifdef __SSE2__
  std::size_t done = 0;
  const __m128i zero = _mm_setzero_si128();
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  const __m128i endOfText = _mm_set1_epi8('\x1a');
  // A lane set for each NUL in the blocks looked at, the line's or beyond it.
  __m128i nuls = zero;
  for (; size - done >= 16; done += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + done));
    nuls = _mm_or_si128(nuls, _mm_cmpeq_epi8(block, zero));
    const __m128i stops = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(block, lineFeed), _mm_cmpeq_epi8(block, carriageReturn)),
        _mm_cmpeq_epi8(block, endOfText));
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (found != 0) {
      const std::size_t length = done + static_cast<std::size_t>(std::countr_zero(found));
      *text = _mm_movemask_epi8(nuls) != 0 ? UpToNul(std::string_view(bytes, length)).size() : length;
      return length;
    }
  }
  // Fewer than sixteen bytes were left without a stop among them.
  const std::size_t length = done + PlainBytes(bytes + done, size - done);
  *text = UpToNul(std::string_view(bytes, length)).size();
  return length;
#else
  const std::size_t length = PlainBytes(bytes, size);
  *text = UpToNul(std::string_view(bytes, length)).size();
  return length;
#endif
}

bool IsBlankCharacter(int c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

bool LineRead::IsBlank() const {
  return std::all_of(raw.begin(), raw.end(), [](char c) { return IsBlankCharacter(c); }) &&
         (overflow == -1 || IsBlankCharacter(overflow));
}

LineRead ReadLineFrom(platform::TextReader& in, LineBuffer& buffer, LineEnds* ends,
                      std::size_t carried) {
  // Where a CR meets a byte other than a line feed, the first time decides
  // that a lone CR ends lines from then on; after a line feed it never does.
  const auto loneCrEnds = [ends] {
    if (*ends == LineEnds::kUndecided) *ends = LineEnds::kLoneCrToo;
    return *ends == LineEnds::kLoneCrToo;
  };
  const auto lineFeedEnds = [ends] {
    if (*ends == LineEnds::kUndecided) *ends = LineEnds::kLineFeed;
  };

  // Most lines lie whole in the stream's buffer, line end included, with
  // nothing else to translate: they are taken where they are.
  const std::string_view whole = in.Buffered();
  const std::size_t wholeRoom = std::min(whole.size(), kMaxLine);
  std::size_t wholeText = 0;
  const std::size_t wholeLength =
      carried > 0 ? 0 : PlainBytesAndText(whole.data(), wholeRoom, &wholeText);
  std::size_t lineEnd = 0;
  if (wholeLength > 0 && wholeLength < wholeRoom && whole[0] != '\0') {
    if (whole[wholeLength] == '\n') {
      lineEnd = 1;
    } else if (whole[wholeLength] == '\r' && wholeLength + 1 < whole.size()) {
      const bool crLf = whole[wholeLength + 1] == '\n';
      if (crLf) lineEnd = 2;
      // A CR that a 0x1A follows is left to the slow path, which ends the
      // input there.
      if (!crLf && whole[wholeLength + 1] != '\x1a' && *ends != LineEnds::kLineFeed) lineEnd = 1;
    }
  }
  if (lineEnd > 0) {
    if (whole[wholeLength] == '\n' || lineEnd == 2) {
      lineFeedEnds();
    } else {
      loneCrEnds();
    }
    in.Skip(wholeLength + lineEnd);
    const std::string_view raw = whole.substr(0, wholeLength);
    return {LineKind::kText, raw.substr(0, wholeText), raw};
  }

  // Whether the character the stream shows next ends the line.
  const auto endsLine = [&](int c) {
    if (c == '\n') {
      lineFeedEnds();
      return true;
    }
    return c == '\r' && loneCrEnds();
  };
  std::size_t length = carried;
  // A line end that comes first stays unread.
  while (length < kMaxLine) {
    // Plain bytes are taken straight from the stream's buffer, up to the line
    // feed or a byte that needs the stream's translation.
    const std::string_view pending = in.Buffered();
    const std::size_t room = std::min(pending.size(), kMaxLine - length);
    const std::size_t plain = PlainBytes(pending.data(), room);
    std::memcpy(buffer.data() + length, pending.data(), plain);
    in.Skip(plain);
    length += plain;
    if (length == kMaxLine) break;
    // A line feed, a CR, a 0x1A byte or the end of the buffer: one character
    // through the stream's translation.
    const int c = in.Peek();
    if (c == platform::TextReader::kEnd || endsLine(c)) break;
    buffer[length++] = static_cast<char>(in.Get());
  }
  const std::string_view raw(buffer.data(), length);
  // A line cut short by a read error is no line either.
  if (in.Failed()) return {LineKind::kEnd, {}, raw};
  const int c = in.Peek();
  if (length == kMaxLine && c != platform::TextReader::kEnd && !endsLine(c)) {
    // The 1,000th character of an overlong line (whatever its first byte) is
    // consumed; the next read starts at the 1,001st.
    const int overflow = in.Get();
    if (in.Failed()) return {LineKind::kEnd, {}, raw};
    return {LineKind::kTooLong, {}, raw, overflow};
  }
  if (length == 0) return {c == platform::TextReader::kEnd ? LineKind::kEnd : LineKind::kEmpty, {}, raw};
  // A line that begins with a NUL byte counts as empty and, like an empty
  // line, leaves its line end unread.
  if (buffer[0] == '\0') return {LineKind::kEmpty, {}, raw};
  in.Get();  // the line end, or nothing at the end of the input
  if (in.Failed()) return {LineKind::kEnd, {}, raw};
  return {LineKind::kText, UpToNul(raw), raw};
}

bool RestIsBlank(platform::TextReader& in) {
  for (int c; (c = in.Get()) != platform::TextReader::kEnd;) {
    if (c != '\n' && !IsBlankCharacter(c)) return false;
  }
  return true;
}

bool ParseCsvRow(std::string_view line, CsvRow* row, std::string* why) {
  // As a C string, the line ends at a NUL byte.
  return ParseCsvText(UpToNul(line), row, why);
}

bool ParseCsvText(std::string_view line, CsvRow* row, std::string* why) {
  RowScanner scan(line, why);

  // The name: quoted when the line's very first character is a double
  // quote; otherwise plain, up to the first comma, double quotes and all (a
  // blank before a quote makes the line plain).
  std::string nameScratch;
  std::string_view fileName;
  if (!scan.Field(Column::kFile, nameScratch, &fileName)) return false;
  if (fileName.empty()) return scan.Fail(Column::kFile, "is empty");

  std::string scratch;
  std::string_view text;
  std::int32_t loops = 0;
  // An integer fills its field; an empty field is said to be empty.
  const auto integer = [&](Column column, std::int32_t* value) {
    if (!scan.Field(column, scratch, &text)) return false;
    if (text.empty()) return scan.Fail(column, "is empty");
    return ReadInteger(text, value) || scan.Fail(column, text, "is not a whole number");
  };
  if (!integer(Column::kLoops, &loops)) return false;

  // A word is one to its limit's characters, compared without letter case.
  const auto word = [&](Column column, std::size_t maxLength, std::string& wordScratch,
                        std::string_view* wordText) {
    if (!scan.Field(column, wordScratch, wordText)) return false;
    if (wordText->empty()) return scan.Fail(column, "is empty");
    if (wordText->size() > maxLength) {
      return scan.Fail(column, *wordText, "is longer than " + std::to_string(maxLength) + " characters");
    }
    return true;
  };
  std::string sizeScratch;
  std::string bounceScratch;
  std::string styleScratch;
  std::string_view sizeWord;
  std::string_view bounceWord;
  std::string_view styleWord;
  std::int32_t volume = 0;
  float speed = 0.0f;
  if (!word(Column::kSize, kMaxSizeWordLength, sizeScratch, &sizeWord) ||
      !word(Column::kBounce, kMaxBounceWordLength, bounceScratch, &bounceWord)) {
    return false;
  }
  if (!integer(Column::kVolume, &volume)) return false;
  if (!word(Column::kStyle, kMaxStyleWordLength, styleScratch, &styleWord) ||
      !scan.Speed(&speed)) {
    return false;
  }

  row->fileName.assign(fileName);
  row->loops = loops;
  row->sizeMode = SizeOfWord(sizeWord);
  row->bounce = BounceOfWord(bounceWord);
  row->volume = volume;
  row->style = StyleOfWord(styleWord);
  row->speed = speed;
  return true;
}

}  // namespace trelmox
