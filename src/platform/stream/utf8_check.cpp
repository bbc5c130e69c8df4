/*
 * Sorts a value's bytes into plain ASCII, well-formed UTF-8 with at least one multi-byte
 * character, or not UTF-8, stopping at the first byte that starts no well-formed sequence.
 */
#include "platform/stream/utf8_check.h"

#include <cstddef>

#include "platform/utf8.h"

namespace trelmox::platform {

ValueBytes JudgeValueBytes(std::string_view value) {
  bool beyondAscii = false;
  for (std::size_t at = 0; at < value.size();) {
    if (static_cast<unsigned char>(value[at]) < 0x80) {
      ++at;
      continue;
    }
    char32_t point = 0;
    const std::size_t length = DecodeUtf8Sequence(value.substr(at), &point);
    // A stray continuation byte, or a lead byte cut off at the value's end, returns 0 here.
    if (length == 0) return ValueBytes::kNotUtf8;
    beyondAscii = true;
    at += length;
  }
  return beyondAscii ? ValueBytes::kUtf8 : ValueBytes::kAscii;
}

}  // namespace trelmox::platform
