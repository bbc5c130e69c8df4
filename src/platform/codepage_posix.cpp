// UTF-8 <-> UTF-16 with lossless escapes for bytes that are not UTF-8.
// Decoding takes only well-formed UTF-8 (utf8.h), which never yields a
// surrogate: an escape can only have come from a byte, so encoding turns it
// back into that byte.

#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

#ifdef __SSE2__
#include <emmintrin.h>  // the compiler's vector operations, no system header
#endif

#include "platform/codepage.h"
#include "platform/utf8.h"

namespace trelmox::platform {
namespace {

// Escapes are U+DC00 + byte; only bytes 0x80..0xFF are ever escaped.
constexpr char32_t kEscapeBase = 0xDC00;
constexpr char32_t kFirstEscape = 0xDC80;
constexpr char32_t kLastEscape = 0xDCFF;
constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

// Text is mostly ASCII, so both directions first take the longest run of
// ASCII they can and return how many characters they took: sixteen at a
// step in vector registers where the processor has SSE2 (every x86-64 one),
// then eight at a step in 64-bit words (on little-endian hosts with 16-bit
// units), then the few left one at a time. The caller decodes the character
// that ends the run. A block or word step stores all its characters even
// when only the first few are ASCII: the output never runs ahead of its
// room, and the caller overwrites the ones past the run.
#ifdef __SSE2__
constexpr std::size_t kBlockChars = 16;
#endif
constexpr std::size_t kWordChars = 8;
constexpr bool kWordSteps = std::endian::native == std::endian::little && sizeof(WideChar) == 2;

std::uint64_t LowBytesToUnits(std::uint32_t bytes) {
  // Byte k moves to bits 16k..16k+7.
  std::uint64_t units = bytes;
  units = (units | units << 16) & 0x0000FFFF0000FFFFu;
  return (units | units << 8) & 0x00FF00FF00FF00FFu;
}

std::uint32_t UnitsToLowBytes(std::uint64_t units) {
  // Unit k's low byte moves to bits 8k..8k+7.
  units = (units | units >> 8) & 0x0000FFFF0000FFFFu;
  return static_cast<std::uint32_t>(units | units >> 16);
}

std::size_t WidenAsciiRun(const unsigned char* text, std::size_t size, WideChar* out) {
  std::size_t done = 0;
#ifdef __SSE2__
  // Pays: 100,000 benchmark names take 32.6 M instructions here, 48.4 M in words alone.
  const __m128i zero = _mm_setzero_si128();
  for (; size - done >= kBlockChars; done += kBlockChars) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + done));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done + 8), _mm_unpackhi_epi8(bytes, zero));
    // A bit for each byte with its high bit set.
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    if (high != 0) return done + static_cast<std::size_t>(std::countr_zero(high));
  }
#endif
  for (; kWordSteps && size - done >= kWordChars; done += kWordChars) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, text + done, sizeof bytes);
    const std::uint64_t units[2] = {LowBytesToUnits(static_cast<std::uint32_t>(bytes)),
                                    LowBytesToUnits(static_cast<std::uint32_t>(bytes >> 32))};
    std::memcpy(out + done, units, sizeof units);
    // The high bit of each byte that is not ASCII.
    const std::uint64_t high = bytes & 0x8080808080808080u;
    if (high != 0) return done + static_cast<std::size_t>(std::countr_zero(high)) / 8;
  }
  for (; done < size && text[done] < 0x80; ++done) out[done] = text[done];
  return done;
}

std::size_t NarrowAsciiRun(const WideChar* units, std::size_t size, char* out) {
  std::size_t done = 0;
#ifdef __SSE2__
  // Pays: 100,000 benchmark names take 32.7 M instructions here, 45.9 M in words alone.
  const __m128i notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  for (; size - done >= kBlockChars; done += kBlockChars) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + done));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + done + 8));
    // Packing keeps the value of each unit below 0x80, which is all that
    // the run takes.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm_packus_epi16(low, high));
    // Two bits for each unit, set when the unit is ASCII; then one bit for
    // each unit, set when it is not.
    const auto asciiLow = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(low, notAscii), zero)));
    const auto asciiHigh = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(high, notAscii), zero)));
    const unsigned outside = ~(asciiLow | asciiHigh << 16);
    if (outside != 0) return done + static_cast<std::size_t>(std::countr_zero(outside)) / 2;
  }
#endif
  constexpr std::uint64_t kNotAscii = 0xFF80FF80FF80FF80u;
  for (; kWordSteps && size - done >= kWordChars; done += kWordChars) {
    std::uint64_t words[2] = {0, 0};
    std::memcpy(words, units + done, sizeof words);
    const std::uint32_t bytes[2] = {UnitsToLowBytes(words[0]), UnitsToLowBytes(words[1])};
    std::memcpy(out + done, bytes, sizeof bytes);
    // The bits of each unit that is not ASCII.
    const std::uint64_t outside[2] = {words[0] & kNotAscii, words[1] & kNotAscii};
    if (outside[0] != 0) return done + static_cast<std::size_t>(std::countr_zero(outside[0])) / 16;
    if (outside[1] != 0) {
      return done + 4 + static_cast<std::size_t>(std::countr_zero(outside[1])) / 16;
    }
  }
  for (; done < size && units[done] < 0x80; ++done) out[done] = static_cast<char>(units[done]);
  return done;
}

bool IsEscape(char32_t unit) { return unit >= kFirstEscape && unit <= kLastEscape; }

// True when the escape at `units[0]`, written as its byte, would lead a
// well-formed sequence with the bytes of the escapes after it: read back,
// those bytes would be one character, and a name holding that character
// would give the same text. (Only escapes can follow a lead byte this way:
// any other unit is written as ASCII or a lead byte, never a continuation.)
bool EscapeLeadsCharacter(const WideChar* units, std::size_t size) {
  char bytes[4];
  std::size_t count = 0;
  for (; count < size && count < std::size(bytes) && IsEscape(units[count]); ++count) {
    bytes[count] = static_cast<char>(units[count] - kEscapeBase);
  }
  char32_t code_point = 0;
  return DecodeUtf8Sequence({bytes, count}, &code_point) != 0;
}

}  // namespace

bool AnsiToWide(std::string_view narrow, WideString* wide, bool* keptBytes) {
  // A byte gives at most one unit (the four bytes of a sequence give two), so
  // the output is written straight into a buffer of the input's length.
  const auto* text = reinterpret_cast<const unsigned char*>(narrow.data());
  const std::size_t size = narrow.size();
  wide->resize(size);
  WideChar* const begin = wide->data();
  WideChar* out = begin;
  bool escaped = false;
  std::size_t i = 0;
  while (i < size) {
    const std::size_t run = WidenAsciiRun(text + i, size - i, out);
    out += run;
    i += run;
    if (i == size) break;
    const unsigned char lead = text[i];  // not ASCII: the run ended here
    // Two-byte sequences (letters with marks) are the most common after
    // ASCII and need none of the general decoder's range checks.
    if (lead >= 0xC2 && lead <= 0xDF && size - i >= 2 && IsContinuation(text[i + 1])) {
      *out++ = static_cast<WideChar>((lead & 0x1Fu) << 6 | (text[i + 1] & 0x3Fu));
      i += 2;
      continue;
    }
    char32_t code_point = 0;
    const std::size_t length = DecodeUtf8Sequence(narrow.substr(i), &code_point);
    if (length == 0) {
      // One byte is escaped; decoding starts again at the next, which may
      // lead a well-formed sequence of its own.
      *out++ = static_cast<WideChar>(kEscapeBase + text[i]);
      escaped = true;
      ++i;
      continue;
    }
    out = PutUtf16(code_point, out);
    i += length;
  }
  wide->resize(static_cast<std::size_t>(out - begin));
  if (keptBytes != nullptr) *keptBytes = escaped;
  return true;
}

bool Utf8ToWide(std::string_view utf8, WideString* wide, bool* keptBytes) {
  return AnsiToWide(utf8, wide, keptBytes);
}

bool UnmarkedToWide(std::string_view value, WideString* wide, bool* keptBytes,
                    ValueEncoding* encoding) {
  *encoding = ValueEncoding::kEither;
  return AnsiToWide(value, wide, keptBytes);
}

std::string UnmarkedToUtf8(std::string_view value) { return std::string(value); }

bool WideToAnsi(WideStringView wide, std::string* narrow) {
  // A unit becomes at most three bytes (a surrogate pair, two units, four),
  // so the output is written straight into a buffer of that size.
  const std::size_t size = wide.size();
  narrow->resize(3 * size);
  char* const begin = narrow->data();
  char* out = begin;
  std::size_t i = 0;
  while (i < size) {
    const std::size_t run = NarrowAsciiRun(wide.data() + i, size - i, out);
    out += run;
    i += run;
    if (i == size) break;
    const char32_t unit = wide[i];  // not ASCII: the run ended here
    if (unit < 0x800) {  // two bytes, and neither a surrogate nor an escape
      out = PutUtf8(unit, out);
      ++i;
      continue;
    }
    if (IsLeadSurrogate(unit) && i + 1 < size && IsTrailSurrogate(wide[i + 1])) {
      const char32_t low = wide[i + 1];
      out = PutUtf8(JoinSurrogates(unit, low), out);
      i += 2;
      continue;
    }
    if (IsEscape(unit) && !EscapeLeadsCharacter(wide.data() + i, size - i)) {
      *out++ = static_cast<char>(unit - kEscapeBase);
    } else if (IsLeadSurrogate(unit) || IsTrailSurrogate(unit)) {
      out = PutUtf8(kReplacement, out);
    } else {
      out = PutUtf8(unit, out);
    }
    ++i;
  }
  narrow->resize(static_cast<std::size_t>(out - begin));
  return true;
}

bool WideToUtf8(WideStringView wide, std::string* utf8) { return WideToAnsi(wide, utf8); }

bool PathToWide(std::string_view path, WideString* wide) { return AnsiToWide(path, wide); }

void WideToPath(WideStringView wide, std::string* path) { WideToAnsi(wide, path); }

bool AnsiCodePageIsUtf8() { return true; }

// Only an unpaired surrogate that is no escape fails to come back (as U+FFFD).
bool AnsiKeepsName(WideStringView wide) {
  std::string narrow;
  WideString back;
  return WideToAnsi(wide, &narrow) && AnsiToWide(narrow, &back) && WideStringView(back) == wide;
}

}  // namespace trelmox::platform
