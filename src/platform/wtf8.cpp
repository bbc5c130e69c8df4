#include "platform/wtf8.h"

#include <cstddef>

#include "platform/utf8.h"

namespace trelmox::platform {
namespace {

bool IsLeadSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsTrailSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void Append(char32_t value, std::string* bytes) {
  if (value < 0x80) {
    bytes->push_back(static_cast<char>(value));
  } else if (value < 0x800) {
    bytes->push_back(static_cast<char>(0xC0 | (value >> 6)));
    bytes->push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else if (value < 0x10000) {
    bytes->push_back(static_cast<char>(0xE0 | (value >> 12)));
    bytes->push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    bytes->push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else {
    bytes->push_back(static_cast<char>(0xF0 | (value >> 18)));
    bytes->push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
    bytes->push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    bytes->push_back(static_cast<char>(0x80 | (value & 0x3F)));
  }
}

// The value of the sequence at the start of `bytes` and its length; 0 when
// no well-formed sequence starts there. Surrogate values are let through:
// the caller decides about them.
std::size_t Decode(std::string_view bytes, char32_t* value) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) {
    *value = lead;
    return 1;
  }
  return DecodeUtf8Sequence(bytes, value, Surrogates::kAllowed);
}

}  // namespace

void Wtf8FromWide(WideStringView wide, std::string* bytes) {
  bytes->clear();
  bytes->reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char32_t unit = static_cast<char16_t>(wide[i]);
    const char32_t next = i + 1 < wide.size() ? static_cast<char16_t>(wide[i + 1]) : 0;
    if (IsLeadSurrogate(unit) && IsTrailSurrogate(next)) {
      Append(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00), bytes);
      ++i;
    } else {
      Append(unit, bytes);
    }
  }
}

bool WideFromWtf8(std::string_view bytes, WideString* wide) {
  wide->clear();
  wide->reserve(bytes.size());
  bool afterLead = false;  // the last unit written is a lone lead surrogate
  while (!bytes.empty()) {
    char32_t value = 0;
    const std::size_t length = Decode(bytes, &value);
    // A lead and a trail surrogate side by side would read back as a pair.
    if (length == 0 || (afterLead && IsTrailSurrogate(value))) {
      wide->clear();
      return false;
    }
    if (value >= 0x10000) {
      wide->push_back(static_cast<WideChar>(0xD800 + ((value - 0x10000) >> 10)));
      wide->push_back(static_cast<WideChar>(0xDC00 + ((value - 0x10000) & 0x3FF)));
    } else {
      wide->push_back(static_cast<WideChar>(value));
    }
    afterLead = IsLeadSurrogate(value);
    bytes.remove_prefix(length);
  }
  return true;
}

}  // namespace trelmox::platform
