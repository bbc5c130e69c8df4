#pragma once
// Whether a value of a text that does not say its encoding (no byte-order
// mark) is UTF-8: every byte part of a well-formed sequence (no overlong
// form, no surrogate, nothing above U+10FFFF) and at least one character of
// more than one byte, the test editors make. Text in an ANSI code page
// almost never passes it by chance, so each value can be judged alone,
// however the text arrives and whatever the values before it were.

#include <string_view>

namespace trelmox::platform {

enum class ValueBytes {
  kAscii,    // no byte above 0x7F: the same in UTF-8 and every ANSI code page
  kUtf8,     // UTF-8 with a character beyond ASCII
  kNotUtf8,  // a byte outside a well-formed sequence
};

ValueBytes JudgeValueBytes(std::string_view value);

}  // namespace trelmox::platform
