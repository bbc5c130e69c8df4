#pragma once
// UTF-16 as bytes that keep every unit: UTF-8, in which a surrogate that has
// no partner is written as the three bytes UTF-8 would give its value. A
// Windows file name may hold such a lone surrogate, so this form carries any
// name the system can give through narrow text and back unchanged; a name
// of paired surrogates or none is plain UTF-8.

#include <string>
#include <string_view>

#include "platform/wide_char.h"

namespace trelmox::platform {

// Replaces `*bytes` with the form of `wide`. Never fails.
void Wtf8FromWide(WideStringView wide, std::string* bytes);

// Replaces `*wide` with the units `bytes` stand for. False, and `*wide`
// empty, when `bytes` is not of this form: a byte outside a well-formed
// sequence, an overlong or cut-off sequence, a value above U+10FFFF, or a
// lead surrogate written just before a trail one (the pair has a four-byte
// form of its own).
bool WideFromWtf8(std::string_view bytes, WideString* wide);

}  // namespace trelmox::platform
