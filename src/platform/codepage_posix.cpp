// UTF-8 <-> UTF-16 with lossless escapes for bytes that are not UTF-8.
//
// Decoding takes only well-formed UTF-8: no overlong forms, no encoded
// surrogates, nothing above U+10FFFF, no cut-off sequences. Each byte outside
// a well-formed sequence (always 0x80..0xFF) becomes the lone surrogate
// U+DC00 + byte, one of U+DC80..U+DCFF. Since well-formed UTF-8 never yields a
// surrogate, encoding can turn U+DC80..U+DCFF back into their bytes and the
// round trip is exact for every byte string.

#include <cstdint>

#include "platform/codepage.h"

namespace trelmox::platform {
namespace {

// Escapes are U+DC00 + byte; only bytes 0x80..0xFF are ever escaped.
constexpr char32_t kEscapeBase = 0xDC00;
constexpr char32_t kFirstEscape = 0xDC80;
constexpr char32_t kLastEscape = 0xDCFF;
constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

// The length of the well-formed sequence that starts at `text[0]`, and its
// code point; 0 when the bytes there do not form one. `size` counts the
// bytes available.
std::size_t DecodeSequence(const unsigned char* text, std::size_t size, char32_t* code_point) {
  const unsigned char lead = text[0];
  std::size_t length = 0;
  char32_t value = 0;
  // The second byte's range is where overlongs, surrogates and values above
  // U+10FFFF are ruled out.
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    if (lead == 0xE0) second_low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) second_high = 0x9F;  // U+D800..U+DFFF
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    if (lead == 0xF0) second_low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) second_high = 0x8F;  // above U+10FFFF
  } else {
    return 0;  // ASCII is handled by the caller; C0, C1, F5..FF never lead
  }
  if (size < length) return 0;
  if (text[1] < second_low || text[1] > second_high) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(text[i])) return 0;
    value = (value << 6) | (text[i] & 0x3Fu);
  }
  *code_point = value;
  return length;
}

void AppendUtf16(char32_t code_point, WideString* wide) {
  if (code_point < 0x10000) {
    wide->push_back(static_cast<WideChar>(code_point));
    return;
  }
  const char32_t offset = code_point - 0x10000;
  wide->push_back(static_cast<WideChar>(0xD800 + (offset >> 10)));
  wide->push_back(static_cast<WideChar>(0xDC00 + (offset & 0x3FFu)));
}

// Writes the UTF-8 form of `code_point` at `out`; returns the end.
char* PutUtf8(char32_t code_point, char* out) {
  auto put = [&out](char32_t byte) { *out++ = static_cast<char>(byte); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0 | (code_point >> 6));
    put(0x80 | (code_point & 0x3Fu));
  } else if (code_point < 0x10000) {
    put(0xE0 | (code_point >> 12));
    put(0x80 | ((code_point >> 6) & 0x3Fu));
    put(0x80 | (code_point & 0x3Fu));
  } else {
    put(0xF0 | (code_point >> 18));
    put(0x80 | ((code_point >> 12) & 0x3Fu));
    put(0x80 | ((code_point >> 6) & 0x3Fu));
    put(0x80 | (code_point & 0x3Fu));
  }
  return out;
}

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

bool AnsiToWide(std::string_view narrow, WideString* wide) {
  wide->clear();
  wide->reserve(narrow.size());
  const auto* text = reinterpret_cast<const unsigned char*>(narrow.data());
  const std::size_t size = narrow.size();
  std::size_t i = 0;
  while (i < size) {
    if (text[i] < 0x80) {
      wide->push_back(static_cast<WideChar>(text[i]));
      ++i;
      continue;
    }
    char32_t code_point = 0;
    const std::size_t length = DecodeSequence(text + i, size - i, &code_point);
    if (length == 0) {
      // One byte is escaped; decoding starts again at the next, which may
      // lead a well-formed sequence of its own.
      wide->push_back(static_cast<WideChar>(kEscapeBase + text[i]));
      ++i;
      continue;
    }
    AppendUtf16(code_point, wide);
    i += length;
  }
  return true;
}

bool WideToAnsi(WideStringView wide, std::string* narrow) {
  // A unit becomes at most three bytes (a surrogate pair, two units, four),
  // so the output is written straight into a buffer of that size.
  const std::size_t size = wide.size();
  narrow->resize(3 * size);
  char* const begin = narrow->data();
  char* out = begin;
  std::size_t i = 0;
  while (i < size) {
    const char32_t unit = wide[i];
    if (unit < 0x80) {
      *out++ = static_cast<char>(unit);
      ++i;
      continue;
    }
    if (IsHighSurrogate(unit) && i + 1 < size && IsLowSurrogate(wide[i + 1])) {
      const char32_t low = wide[i + 1];
      out = PutUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
      i += 2;
      continue;
    }
    if (unit >= kFirstEscape && unit <= kLastEscape) {
      *out++ = static_cast<char>(unit - kEscapeBase);
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      out = PutUtf8(kReplacement, out);
    } else {
      out = PutUtf8(unit, out);
    }
    ++i;
  }
  narrow->resize(static_cast<std::size_t>(out - begin));
  return true;
}

}  // namespace trelmox::platform
