// Input as messages show it: escaped, and cut short around "...".

#include <string>

#include <gtest/gtest.h>

#include "text/shown_text.h"

namespace trelmox {
namespace {

TEST(ShownText, EscapesAndCutsToItsLimit) {
  const struct {
    std::string text;
    std::size_t limit;
    std::string shown;
  } cases[] = {
      {"plain.avi", 60, "plain.avi"},
      {"two\nlines\r\tand\x01\x7f", 60, "two\\nlines\\r\\tand\\x01\\x7F"},
      {"C:\\v\\Jos\xC3\xA9.mp4", 60, "C:\\v\\Jos\xC3\xA9.mp4"},  // backslashes and other bytes stay
      {std::string(10, 'a'), 10, std::string(10, 'a')},
      {std::string(11, 'a'), 10, "aaaa...aaa"},
      {std::string(40, 'h') + std::string(40, 't'), 20, std::string(11, 'h') + "..." + std::string(6, 't')},
      // An escape is never split, and counts as the characters it takes.
      {std::string(30, '\n'), 20, "\\n\\n\\n\\n\\n...\\n\\n\\n"},
      // A cut falls between whole UTF-8 characters.
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 10, "\xC3\xA9\xC3\xA9...\xC3\xA9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownText(c.text, c.limit), c.shown) << c.text;
    EXPECT_LE(ShownText(c.text, c.limit).size(), c.limit) << c.text;
  }
}

TEST(QuotedText, GivesTheFullLengthOfWhatItCuts) {
  EXPECT_EQ(QuotedText("short", kShownNameLength), "\"short\"");
  const std::string huge(std::size_t{32} << 20, 'a');
  const std::string quoted = QuotedText(huge, kShownNameLength);
  EXPECT_EQ(quoted, "\"" + std::string(38, 'a') + "..." + std::string(19, 'a') + "\" (33554432 bytes)");
}

}  // namespace
}  // namespace trelmox
