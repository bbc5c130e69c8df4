#pragma once
// One UTF-8 sequence read from its first byte, one written from its value,
// and the surrogate pairs of UTF-16: the coding that every conversion of
// UTF-8 and UTF-16 in the tool shares (names, shown text, path text); and
// the judgement of a value whose encoding is not said.

#include <cstddef>
#include <string_view>

namespace trelmox::platform {

// Whether a sequence may stand for a surrogate (U+D800..U+DFFF): never in
// UTF-8, but the form that carries lone surrogates (wtf8.h) writes them so.
enum class Surrogates { kRefused, kAllowed };

// The length of the well-formed sequence of two to four bytes at the start
// of `bytes`, with its value in `*value`; 0 when none starts there: an ASCII
// byte, a byte that leads no sequence, a sequence cut off by the end of
// `bytes`, an overlong form, a value above U+10FFFF, or a refused surrogate.
inline std::size_t DecodeUtf8Sequence(std::string_view bytes, char32_t* value,
                                      Surrogates surrogates = Surrogates::kRefused) {
  if (bytes.empty()) return 0;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  // ASCII, a continuation byte, C0, C1 and F5..FF lead no sequence.
  if (lead < 0xC2 || lead > 0xF4) return 0;
  const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // The smallest value of each length: one below it is overlong.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const char32_t smallest = kSmallest[length];
  char32_t decoded = lead & (0x7Fu >> length);  // the lead's bits below its length marker
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0u) != 0x80u) return 0;
    decoded = (decoded << 6) | (next & 0x3Fu);
  }
  const bool surrogate = decoded >= 0xD800 && decoded <= 0xDFFF;
  if (decoded < smallest || decoded > 0x10FFFF ||
      (surrogate && surrogates == Surrogates::kRefused)) {
    return 0;
  }
  *value = decoded;
  return length;
}

// Whether a value of a text that does not say its encoding (no byte-order
// mark) is UTF-8: every byte part of a well-formed sequence and at least
// one character of more than one byte, the test editors make. Text in an
// ANSI code page almost never passes it by chance, so each value can be
// judged alone, however the text arrives and whatever the values before it
// were.
enum class ValueBytes {
  kAscii,    // no byte above 0x7F: the same in UTF-8 and every ANSI code page
  kUtf8,     // UTF-8 with a character beyond ASCII
  kNotUtf8,  // a byte outside a well-formed sequence
};

inline ValueBytes JudgeValueBytes(std::string_view value) {
  bool beyondAscii = false;
  for (std::size_t at = 0; at < value.size();) {
    if (static_cast<unsigned char>(value[at]) < 0x80) {
      ++at;
      continue;
    }
    char32_t point = 0;
    const std::size_t length = DecodeUtf8Sequence(value.substr(at), &point);
    if (length == 0) return ValueBytes::kNotUtf8;
    beyondAscii = true;
    at += length;
  }
  return beyondAscii ? ValueBytes::kUtf8 : ValueBytes::kAscii;
}

inline bool IsLeadSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsTrailSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The value of the pair of a lead and a trail surrogate.
inline char32_t JoinSurrogates(char32_t lead, char32_t trail) {
  return 0x10000 + ((lead - 0xD800) << 10) + (trail - 0xDC00);
}

// Writes the UTF-16 form of `value` (at most U+10FFFF) at `out`: one unit,
// or a surrogate pair above U+FFFF. Returns the end.
template <typename Unit>
Unit* PutUtf16(char32_t value, Unit* out) {
  if (value < 0x10000) {
    *out++ = static_cast<Unit>(value);
    return out;
  }
  const char32_t offset = value - 0x10000;
  *out++ = static_cast<Unit>(0xD800 + (offset >> 10));
  *out++ = static_cast<Unit>(0xDC00 + (offset & 0x3FFu));
  return out;
}

// Writes the UTF-8 form of `value` (at most U+10FFFF; a surrogate is
// written as the form that carries lone surrogates writes it) at `out`,
// which has room for four bytes. Returns the end.
inline char* PutUtf8(char32_t value, char* out) {
  const auto put = [&out](char32_t byte) { *out++ = static_cast<char>(byte); };
  if (value < 0x80) {
    put(value);
  } else if (value < 0x800) {
    put(0xC0 | (value >> 6));
    put(0x80 | (value & 0x3Fu));
  } else if (value < 0x10000) {
    put(0xE0 | (value >> 12));
    put(0x80 | ((value >> 6) & 0x3Fu));
    put(0x80 | (value & 0x3Fu));
  } else {
    put(0xF0 | (value >> 18));
    put(0x80 | ((value >> 12) & 0x3Fu));
    put(0x80 | ((value >> 6) & 0x3Fu));
    put(0x80 | (value & 0x3Fu));
  }
  return out;
}

}  // namespace trelmox::platform
