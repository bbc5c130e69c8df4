// Names carried as bytes on Windows: every UTF-16 name, lone surrogates
// included, comes back unit for unit, and bytes of any other form are
// refused rather than guessed at.

#include "platform/wtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace trelmox::platform {
namespace {

// Casts each UTF-16 literal to WideChar so the cases can be written as char16_t lists.
WideString Units(std::initializer_list<char16_t> units) {
  WideString wide;
  for (const char16_t unit : units) wide.push_back(static_cast<WideChar>(unit));
  return wide;
}

TEST(Wtf8, EveryNameMakesTheRoundTrip) {
  const struct {
    const char* what;
    WideString wide;
    std::string bytes;
  } cases[] = {
      {"empty", Units({}), ""},
      {"ASCII with a NUL", Units({u'a', 0, u'.'}), std::string("a\0.", 3)},
      {"Greek and Japanese", Units({0x0395, 0x52D5, 0x753B}), "\xCE\x95\xE5\x8B\x95\xE7\x94\xBB"},
      {"an emoji, a surrogate pair", Units({0xD83C, 0xDFAC}), "\xF0\x9F\x8E\xAC"},
      {"a lone lead surrogate", Units({u'a', 0xD83C, u'b'}), "a\xED\xA0\xBC" "b"},
      {"a lone trail surrogate last", Units({0xDFAC}), "\xED\xBE\xAC"},
      {"trail before lead is no pair", Units({0xDFAC, 0xD83C}), "\xED\xBE\xAC\xED\xA0\xBC"},
      {"a pair after a lone lead", Units({0xD83C, 0xD83C, 0xDFAC}), "\xED\xA0\xBC\xF0\x9F\x8E\xAC"},
  };
  // Unpaired surrogates, lead or trail, each take the three-byte form of their own unit, while a
  // lead followed by a trail becomes one four-byte sequence, as the last case shows after a lone
  // lead.
  for (const auto& c : cases) {
    std::string bytes;
    Wtf8FromWide(c.wide, &bytes);
    EXPECT_EQ(bytes, c.bytes) << c.what;
    // Starting from "x" shows that WideFromWtf8 replaces the output instead of appending to it.
    WideString back = Units({u'x'});
    ASSERT_TRUE(WideFromWtf8(bytes, &back)) << c.what;
    EXPECT_EQ(back, c.wide) << c.what;
  }
}

// Among the refusals is the six-byte form of a surrogate pair, the same pair the round trip writes
// as four bytes, so each name has exactly one accepted byte form.
TEST(Wtf8, BytesOfAnyOtherFormAreRefused) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a byte of the ANSI code page", "caf\xE9"},
      {"a lone continuation byte", "\x80"},
      {"an overlong slash", "\xC0\xAF"},
      {"an overlong three-byte form", "\xE0\x9F\xBF"},
      {"cut off at the end", "a\xE2\x82"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"a pair written as two surrogates", "\xED\xA0\xBC\xED\xBE\xAC"},
  };
  for (const auto& c : cases) {
    WideString wide = Units({u'x'});
    EXPECT_FALSE(WideFromWtf8(c.bytes, &wide)) << c.what;
    // A refusal must leave the output empty, with no units decoded before the bad byte kept.
    EXPECT_TRUE(wide.empty()) << c.what;
  }
}

}  // namespace
}  // namespace trelmox::platform
