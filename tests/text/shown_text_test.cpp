// Input as messages show it: escaped, and cut short around "...".

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "platform/codepage.h"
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
      // A UTF-8 character counts one, and a cut falls between whole ones.
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 10,
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
      {std::string(6, 'e') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 10,
       "eeee...\xC3\xA9\xC3\xA9\xC3\xA9"},
      // Double quotes, C1 controls (stray bytes and characters), the
      // bidirectional overrides and the byte-order mark are escaped, and so
      // is every byte of no UTF-8 character: a lone lead or continuation
      // byte, a lead byte that no continuation follows, an overlong form, an
      // encoded surrogate (a Windows path may carry one).
      {"say \"hi\"", 60, "say \\\"hi\\\""},
      {"a\x85" "b\xC2\x85" "c\x9F", 60, "a\\x85b\\u0085c\\x9F"},
      {"evil\xE2\x80\xAEgpj.exe\xE2\x81\xA6x\xE2\x80\xAAy", 60, "evil\\u202Egpj.exe\\u2066x\\u202Ay"},
      {"\xEF\xBB\xBF" "File,Loops \xEF\xBB\xBF", 60, "\\uFEFFFile,Loops \\uFEFF"},
      {"Caf\xE9 \xE2\x80\x8F \xB5", 60, "Caf\\xE9 \xE2\x80\x8F \\xB5"},
      {"\xC2\xC8 \xC0\xAF \xED\xA0\x80", 60, "\\xC2\\xC8 \\xC0\\xAF \\xED\\xA0\\x80"},
      // A byte escaped counts as the four characters it is spelt with.
      {std::string(12, '\xE9'), 20, "\\xE9\\xE9...\\xE9"},
  };
  for (const auto& c : cases) {
    const std::string shown = ShownText(c.text, c.limit);
    EXPECT_EQ(shown, c.shown) << c.text;
    // Characters, not the bytes of a UTF-8 one, count toward the limit.
    const auto characters = std::count_if(shown.begin(), shown.end(), [](char b) { return (b & 0xC0) != 0x80; });
    EXPECT_LE(static_cast<std::size_t>(characters), c.limit) << c.text;
  }
}

// A quoted value is read as the import reads a value of a text without a
// byte-order mark: a UTF-8 value as UTF-8, any other in the ANSI code page
// (1252 where the Windows build's tests run), so a message shows its
// characters. Bytes read in no code page show as escapes.
TEST(QuotedText, ShowsAValueAsTheImportReadsIt) {
  const bool ansiIsUtf8 = platform::AnsiCodePageIsUtf8();
  EXPECT_EQ(QuotedText("Caf\xE9", kShownNameLength), ansiIsUtf8 ? "\"Caf\\xE9\"" : "\"Caf\xC3\xA9\"");
  EXPECT_EQ(QuotedText("cr\xC3\xA8me\n", kShownNameLength), "\"cr\xC3\xA8me\\n\"");
  EXPECT_EQ(QuotedBytes("Caf\xE9 cr\xC3\xA8me", kShownNameLength), "\"Caf\\xE9 cr\xC3\xA8me\"");
}

TEST(QuotedText, GivesTheFullLengthOfWhatItCuts) {
  EXPECT_EQ(QuotedText("short", kShownNameLength), "\"short\"");
  const std::string huge(std::size_t{32} << 20, 'a');
  const std::string quoted = QuotedText(huge, kShownNameLength);
  EXPECT_EQ(quoted, "\"" + std::string(38, 'a') + "..." + std::string(19, 'a') + "\" (33554432 bytes)");
}

}  // namespace
}  // namespace trelmox
