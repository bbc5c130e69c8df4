#pragma once
// Whether a text without a byte-order mark is UTF-8: every byte part of a
// well-formed sequence (no overlong form, no surrogate, nothing above
// U+10FFFF) and at least one character of more than one byte, the test
// editors make. Plain ASCII is no evidence either way. The text arrives in
// pieces of any size; a byte 0x1A ends it, as it ends a text-mode read.

#include <string_view>

namespace trelmox::platform {

class Utf8Check {
 public:
  // Takes the next bytes of the text.
  void Feed(std::string_view bytes);

  // True when no further bytes can change the answer: a byte that is not
  // UTF-8 was seen, or a 0x1A byte ended the text.
  bool Settled() const { return invalid_ || ended_; }

  // The answer for the bytes fed so far. `whole`: they are the whole text,
  // so a sequence cut off at their end is not UTF-8; otherwise more may
  // follow and complete it (though only a whole character counts as one
  // beyond ASCII).
  bool IsUtf8(bool whole) const;

 private:
  int awaited_ = 0;  // continuation bytes the current sequence still needs
  unsigned char low_ = 0x80;   // the range of the next continuation byte
  unsigned char high_ = 0xBF;
  bool invalid_ = false;
  bool ended_ = false;
  bool multibyte_ = false;  // a whole character beyond ASCII was seen
};

}  // namespace trelmox::platform
