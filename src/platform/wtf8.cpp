#include "platform/wtf8.h"

#include <cstddef>

#include "platform/utf8.h"

namespace trelmox::platform {
namespace {

void Append(char32_t value, std::string* bytes) {
  char sequence[4];
  bytes->append(sequence, PutUtf8(value, sequence));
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
      Append(JoinSurrogates(unit, next), bytes);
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
    WideChar units[2];
    wide->append(units, PutUtf16(value, units));
    afterLead = IsLeadSurrogate(value);
    bytes.remove_prefix(length);
  }
  return true;
}

}  // namespace trelmox::platform
