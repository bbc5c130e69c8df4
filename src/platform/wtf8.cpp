#include "platform/wtf8.h"

#include <cstddef>

#include "platform/utf8.h"

namespace trelmox::platform {

void Wtf8FromWide(WideStringView wide, std::string* bytes) {
  bytes->clear();
  bytes->reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t value = static_cast<char16_t>(wide[i]);
    const char32_t next = i + 1 < wide.size() ? static_cast<char16_t>(wide[i + 1]) : 0;
    if (IsLeadSurrogate(value) && IsTrailSurrogate(next)) {
      value = JoinSurrogates(value, next);
      ++i;
    }
    char sequence[4];
    bytes->append(sequence, PutUtf8(value, sequence));
  }
}

bool WideFromWtf8(std::string_view bytes, WideString* wide) {
  wide->clear();
  wide->reserve(bytes.size());
  bool afterLead = false;  // the last unit written is a lone lead surrogate
  while (!bytes.empty()) {
    // Surrogate values are let through: a lone one is what this form carries.
    char32_t value = static_cast<unsigned char>(bytes[0]);
    const std::size_t length =
        value < 0x80 ? 1 : DecodeUtf8Sequence(bytes, &value, Surrogates::kAllowed);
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
