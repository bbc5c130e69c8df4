// The test that tells a UTF-8 value without a byte-order mark from one in
// the ANSI code page.

#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace trelmox::platform {
namespace {

// Each case pairs a string with the ValueBytes that JudgeValueBytes must return. An empty string
// counts as ASCII. One byte that breaks UTF-8 anywhere makes the whole value kNotUtf8, whether it
// comes before or after valid sequences. Overlong forms, encoded surrogates and values above
// U+10FFFF are also refused.
TEST(JudgeValueBytes, TellsUtf8FromAnsiAndAscii) {
  const struct {
    const char* what;
    std::string value;
    ValueBytes judged;
  } cases[] = {
      {"two-, three- and four-byte characters", "Caf\xC3\xA9 \xE5\x8B\x95\xE7\x94\xBB \xF0\x9F\x8E\xAC.mkv",
       ValueBytes::kUtf8},
      {"ASCII alone", "a.avi", ValueBytes::kAscii},
      {"empty", "", ValueBytes::kAscii},
      {"Windows-1252", "Caf\xE9.avi", ValueBytes::kNotUtf8},
      {"Shift-JIS", "\x83t\x83\x8B\x89\xE6\x96\xCA", ValueBytes::kNotUtf8},
      {"UTF-8 and then a 1252 byte", "\xC3\xA9 and \xE9", ValueBytes::kNotUtf8},
      {"a 1252 byte and then UTF-8", "\xE9 and \xC3\xA9", ValueBytes::kNotUtf8},
      {"an overlong form", "\xC0\xAF", ValueBytes::kNotUtf8},
      {"an encoded surrogate", "\xED\xA0\x80", ValueBytes::kNotUtf8},
      {"above U+10FFFF", "\xF4\x90\x80\x80", ValueBytes::kNotUtf8},
      {"cut off at the end", "\xC3\xA9 \xE2\x82", ValueBytes::kNotUtf8},
      {"a lone continuation byte", "a\x80", ValueBytes::kNotUtf8},
  };
  // The description streamed after each check names the failing case in the test output.
  for (const auto& c : cases) EXPECT_EQ(JudgeValueBytes(c.value), c.judged) << c.what;
}

}  // namespace
}  // namespace trelmox::platform
