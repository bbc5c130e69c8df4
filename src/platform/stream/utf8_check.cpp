#include "platform/stream/utf8_check.h"

namespace trelmox::platform {

void Utf8Check::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    if (Settled()) return;
    const auto byte = static_cast<unsigned char>(c);
    if (awaited_ > 0) {
      if (byte < low_ || byte > high_) {
        invalid_ = true;
        return;
      }
      --awaited_;
      low_ = 0x80;
      high_ = 0xBF;
      // Only a whole character is evidence.
      if (awaited_ == 0) multibyte_ = true;
      continue;
    }
    if (byte == 0x1A) {
      ended_ = true;
    } else if (byte >= 0x80) {
      // The second byte's range rules out overlong forms, surrogates and
      // values above U+10FFFF.
      if (byte >= 0xC2 && byte <= 0xDF) {
        awaited_ = 1;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        awaited_ = 2;
        if (byte == 0xE0) low_ = 0xA0;
        if (byte == 0xED) high_ = 0x9F;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        awaited_ = 3;
        if (byte == 0xF0) low_ = 0x90;
        if (byte == 0xF4) high_ = 0x8F;
      } else {
        invalid_ = true;
        return;
      }
    }
  }
}

bool Utf8Check::IsUtf8(bool whole) const {
  // (A 0x1A byte inside a sequence is a byte that is not UTF-8.)
  return !invalid_ && multibyte_ && (awaited_ == 0 || !whole);
}

}  // namespace trelmox::platform
