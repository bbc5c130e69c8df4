// The test that tells UTF-8 without a byte-order mark from text in the ANSI
// code page.

#include "platform/stream/utf8_check.h"

#include <gtest/gtest.h>

#include <string>

namespace trelmox::platform {
namespace {

bool Check(const std::string& text, std::size_t piece, bool whole) {
  Utf8Check check;
  for (std::size_t at = 0; at < text.size(); at += piece) {
    check.Feed(std::string_view(text).substr(at, piece));
  }
  return check.IsUtf8(whole);
}

TEST(Utf8Check, AnswersAlikeForPiecesOfAnySize) {
  const struct {
    const char* what;
    std::string text;
    bool utf8;
  } cases[] = {
      {"UTF-8 names", "\"Caf\xC3\xA9.avi\",1\r\n\"\xE5\x8B\x95\xE7\x94\xBB \xF0\x9F\x8E\xAC.mkv\"", true},
      {"ASCII alone proves nothing", "a.avi,1,Original\r\n", false},
      {"empty", "", false},
      {"Windows-1252", "\"Caf\xE9.avi\",1", false},
      {"UTF-8 and then a 1252 byte", "\xC3\xA9 and \xE9", false},
      {"an overlong form", "\xC0\xAF", false},
      {"an encoded surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut off at the end", "\xC3\xA9 \xE2\x82", false},
      {"a 0x1A byte ends the text", "\xC3\xA9\x1A\xE9\xFF", true},
      {"nothing counts after 0x1A", "abc\x1A\xC3\xA9", false},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{64}}) {
      EXPECT_EQ(Check(c.text, piece, true), c.utf8) << c.what << ", pieces of " << piece;
    }
  }
}

// Where more may follow (the first read of a pipe), a sequence cut off at
// the end may still be completed; a wrong byte settles the answer at once.
TEST(Utf8Check, ATextThatGoesOnMayEndInTheMiddleOfACharacter) {
  EXPECT_TRUE(Check("\xC3\xA9 \xE2\x82", 64, false));
  EXPECT_FALSE(Check("abc \xE2\x82", 64, false));  // no whole character beyond ASCII
  EXPECT_FALSE(Check("\xC3\xA9 \xE2\x41", 64, false));
  Utf8Check check;
  check.Feed("\xC3\xA9\xFF");
  EXPECT_TRUE(check.Settled());
  check.Feed("\xC3\xA9");
  EXPECT_FALSE(check.IsUtf8(false));
}

}  // namespace
}  // namespace trelmox::platform
