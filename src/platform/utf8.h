#pragma once
// One UTF-8 sequence read from its first byte: the decoder that every
// reading of UTF-8 in the tool shares (names, shown text, path text).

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
  std::size_t length = 0;
  char32_t decoded = 0;
  char32_t smallest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    smallest = 0x80;
    decoded = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    smallest = 0x800;
    decoded = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    smallest = 0x10000;
    decoded = lead & 0x07u;
  } else {
    return 0;  // ASCII, a continuation byte, C0, C1, F5..FF
  }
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

}  // namespace trelmox::platform
