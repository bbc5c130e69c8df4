#include "platform/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace trelmox::platform {
namespace {

// The byte-at-a-time comparison that the word steps of EqualNoCase stand in
// for: A-Z and a-z fold to each other, every other byte is itself.
bool FoldedBytesEqual(std::string_view a, std::string_view b) {
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

TEST(EqualNoCase, FoldsOnlyAsciiLetters) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool equal;
  };
  const Case cases[] = {
      {"", "", true},
      {".vorn", ".VORN", true},
      {".VoRn", ".vorn", true},
      {".vorn", ".vorn ", false},  // a longer string after an equal start
      {"abc", "abd", false},
      {"B", "b", true},
      {"_", "\x7f", false},  // bytes 0x20 apart that are no letters
      {"@", "`", false},
      {"[", "{", false},
      {"\xC3\xA9", "\xC3\x89", false},  // é and É are different bytes
      {std::string_view("a\0b", 3), std::string_view("A\0B", 3), true},
      {std::string_view("a\0b", 3), "a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualNoCase(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(EqualNoCase(c.b, c.a), c.equal) << c.b << " vs " << c.a;
    EXPECT_EQ(FoldedBytesEqual(c.a, c.b), c.equal) << c.a << " vs " << c.b;
  }
}

// Equality takes four or eight bytes at a time, the last step overlapping
// the one before: every pair of byte values, at places across the steps of
// strings of several lengths, agrees with the comparison byte at a time.
TEST(EqualNoCase, AgreesWithTheComparisonOnEveryPairOfBytes) {
  for (const std::size_t length : {std::size_t{1}, std::size_t{3}, std::size_t{6},
                                   std::size_t{11}, std::size_t{17}}) {
    for (std::size_t at = 0; at < length; at += (length > 6 ? 3 : 1)) {
      for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 256; ++y) {
          std::string a(length, 'q');
          std::string b(length, 'Q');
          a[at] = static_cast<char>(x);
          b[at] = static_cast<char>(y);
          ASSERT_EQ(EqualNoCase(a, b), FoldedBytesEqual(a, b)) << x << " vs " << y << " at " << at;
        }
      }
    }
  }
}

// The words of the text file against near misses: a letter's case anywhere,
// one character more or less, a different first or last letter.
TEST(EqualNoCase, AgreesWithTheComparisonOnWordsAndNearMisses) {
  const std::string_view words[] = {"Maximized", "Full Screen", "Double Original", "yes", "no",
                                    "Desktop", "Monitor"};
  for (const std::string_view word : words) {
    std::string upper(word);
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    // Built by appending: GCC 12 warns wrongly about a literal + string.
    const std::string variants[] = {std::string(word),
                                     upper,
                                     std::string(word).append(" "),
                                     std::string(word.substr(1)),
                                     std::string("x").append(word.substr(1)),
                                     std::string(word.substr(0, word.size() - 1)).append("#"),
                                     std::string("\xC3\xA9").append(word)};
    for (const std::string& variant : variants) {
      EXPECT_EQ(EqualNoCase(variant, word), FoldedBytesEqual(variant, word))
          << variant << " vs " << word;
    }
  }
}

TEST(FindLastDot, FindsTheLastDotByte) {
  struct Case {
    std::string_view path;
    std::size_t position;
  };
  const Case cases[] = {
      {"", std::string_view::npos},
      {"noext", std::string_view::npos},
      {".", 0},
      {"a.b.vorn", 3},
      {"my.dir/list", 2},
      {"list.vorn.bak", 9},
      {"\xE3\x80\x82x.vorn", 4},  // a multibyte character before the dot
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindLastDot(c.path), c.position) << c.path;
  }
}

}  // namespace
}  // namespace trelmox::platform
