// The system's conversion between the ANSI code page and UTF-16. Under Wine
// with LC_ALL=C.UTF-8 (as scripts/windows/unit-tests runs it) the ANSI code
// page is 1252.

#include "platform/codepage.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace trelmox::platform {
namespace {

// The 1252 code page's characters for the bytes 0x80..0x9F, where it departs
// from ISO 8859-1; 0 where it defines none.
constexpr unsigned kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 0x88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 0x98
};

class AnsiCodePage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetACP(), 1252u) << "these cases are written for code page 1252 "
                                  "(under Wine: LC_ALL=C.UTF-8)";
  }
};

TEST_F(AnsiCodePage, EveryDefinedByteRoundTrips) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  WideString wide;
  ASSERT_TRUE(AnsiToWide(all, &wide));
  ASSERT_EQ(wide.size(), 256u);  // one character per byte, the NUL included

  std::string defined;
  WideString expected;
  for (unsigned byte = 0; byte < 256; ++byte) {
    const bool high = byte >= 0x80 && byte < 0xA0;
    const unsigned character = high ? kWindows1252High[byte - 0x80] : byte;
    if (character == 0 && byte != 0) continue;
    EXPECT_EQ(static_cast<unsigned>(wide[byte]), character) << "byte " << std::hex << byte;
    defined += static_cast<char>(byte);
    expected += static_cast<WideChar>(character);
  }
  ASSERT_EQ(defined.size(), 251u);

  std::string back;
  ASSERT_TRUE(WideToAnsi(expected, &back));
  EXPECT_EQ(back, defined);
  // And the whole range, as the system maps it.
  ASSERT_TRUE(WideToAnsi(wide, &back));
  EXPECT_EQ(back, all);
}

// Text that says it is UTF-8 converts as UTF-8 whatever the ANSI code page;
// bytes that are not UTF-8 fail rather than become U+FFFD.
TEST_F(AnsiCodePage, Utf8ConvertsAsUtf8AndRefusesWhatIsNot) {
  WideString wide;
  ASSERT_TRUE(Utf8ToWide("Jos\xC3\xA9 \xE5\x8B\x95 \xF0\x9F\x8E\xAC", &wide));
  EXPECT_EQ(wide, WideString(L"Jos\u00E9 \u52D5 \U0001F3AC"));
  ASSERT_TRUE(Utf8ToWide("", &wide));
  EXPECT_TRUE(wide.empty());
  for (const char* notUtf8 : {"caf\xE9", "\xC3", "a\xFF" "b", "\xED\xA0\x80"}) {
    EXPECT_FALSE(Utf8ToWide(notUtf8, &wide)) << notUtf8;
  }
}

TEST_F(AnsiCodePage, CharactersWithoutAnAnsiFormBecomeTheDefaultCharacter) {
  const struct {
    WideString wide;
    std::string narrow;
  } cases[] = {
      {L"a\u4E2Db", "a?b"},             // CJK
      {L"\u0416.vorn", "?.vorn"},       // Cyrillic
      {L"x\xD800y", "x?y"},             // an unpaired surrogate
      {L"\u20AC\u00E9", "\x80\xE9"},    // both have a form
      {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    std::string narrow = "stale";
    ASSERT_TRUE(WideToAnsi(c.wide, &narrow));
    EXPECT_EQ(narrow, c.narrow);
  }
}

TEST_F(AnsiCodePage, EmptyTextConvertsToEmpty) {
  WideString wide = L"stale";
  ASSERT_TRUE(AnsiToWide("", &wide));
  EXPECT_TRUE(wide.empty());
  std::string narrow = "stale";
  ASSERT_TRUE(WideToAnsi(L"", &narrow));
  EXPECT_TRUE(narrow.empty());
}

// What the export asks of each name before it writes the ANSI code page.
TEST_F(AnsiCodePage, OnlyNamesThatComeBackUnchangedAreKept) {
  const struct {
    const wchar_t* name;
    bool kept;
  } cases[] = {
      {L"C:\\v\\caf\u00E9 \u20AC \u0153.avi", true},  // letters of the code page
      {L"what?.avi", true},                           // a question mark of its own
      {L"\u0101.avi", false},                         // its best fit is "a"
      {L"\u52D5\u753B \U0001F3AC.mp4", false},        // no form: the default character
      {L"x\xD800y", false},                           // an unpaired surrogate
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiKeepsName(c.name), c.kept) << static_cast<unsigned>(c.name[0]);
  }
  EXPECT_FALSE(AnsiCodePageIsUtf8());
}

// A value of a text without a byte-order mark is read on its own: UTF-8
// when its bytes are UTF-8 beyond ASCII, the ANSI code page otherwise, and
// a message shows it in UTF-8 either way.
TEST_F(AnsiCodePage, EachUnmarkedValueIsReadInTheEncodingItsBytesShow) {
  const struct {
    const char* what;
    std::string value;
    WideString wide;
    ValueEncoding encoding;
  } cases[] = {
      {"UTF-8", "Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC", L"Caf\u00E9 \u6771\u4EAC", ValueEncoding::kUtf8},
      {"1252", "Caf\xE9 \x80", L"Caf\u00E9 \u20AC", ValueEncoding::kAnsi},
      {"UTF-8 with one 1252 byte", "\xC3\xA9\xE9", L"\u00C3\u00A9\u00E9", ValueEncoding::kAnsi},
      {"ASCII", "a.avi", L"a.avi", ValueEncoding::kEither},
  };
  for (const auto& c : cases) {
    WideString wide;
    bool keptBytes = true;
    ValueEncoding encoding = ValueEncoding::kEither;
    ASSERT_TRUE(UnmarkedToWide(c.value, &wide, &keptBytes, &encoding)) << c.what;
    EXPECT_EQ(wide, c.wide) << c.what;
    EXPECT_EQ(encoding, c.encoding) << c.what;
    EXPECT_FALSE(keptBytes) << c.what;
    std::string utf8;
    ASSERT_TRUE(WideToUtf8(c.wide, &utf8));
    EXPECT_EQ(UnmarkedToUtf8(c.value), utf8) << c.what;
  }
}

TEST(Utf8, WideToUtf8IgnoresTheAnsiCodePage) {
  const struct {
    WideString wide;
    std::string utf8;
  } cases[] = {
      {L"\u52D5\u753B \U0001F3AC", "\xE5\x8B\x95\xE7\x94\xBB \xF0\x9F\x8E\xAC"},
      {L"caf\u00E9\u0101", "caf\xC3\xA9\xC4\x81"},
      {L"x\xD800y", "x\xEF\xBF\xBDy"},  // an unpaired surrogate: U+FFFD
      {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
      {L"", ""},
  };
  for (const auto& c : cases) {
    std::string utf8 = "stale";
    ASSERT_TRUE(WideToUtf8(c.wide, &utf8));
    EXPECT_EQ(utf8, c.utf8);
  }
}

}  // namespace
}  // namespace trelmox::platform
