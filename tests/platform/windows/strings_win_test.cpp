// The locale's case-insensitive equality of narrow text and of path text,
// and the search for a path's last dot, as the Windows build has them.

#include "platform/strings.h"

#include <gtest/gtest.h>

#include <string>

namespace trelmox::platform {
namespace {

TEST(EqualNoCase, FoldsLettersAsTheLocaleDoes) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {".vorn", ".vorn", true},
      {".VORN", ".vorn", true},
      {"List.Vorn", "lIST.vORN", true},
      {"", "", true},
      {".vorn", ".vorm", false},
      {".vor", ".vorn", false},
      {"", "a", false},
      {"B", "a", false},
      // The locale folds letters beyond ASCII too: É and é in code page 1252.
      {"\xC9t\xC9", "\xE9t\xE9", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualNoCase(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(EqualNoCase(c.b, c.a), c.equal) << c.b << " vs " << c.a;
  }
}

TEST(FindLastDot, FindsTheLastDotOfThePath) {
  const struct {
    const char* path;
    std::size_t dot;
  } cases[] = {
      {"list.vorn", 4},
      {"a.b.vorn", 3},
      {".vorn", 0},
      {"name.", 4},
      {"dir.d\\name", 3},
      {"\xE9t\xE9.csv", 3},
      {"name", std::string_view::npos},
      {"", std::string_view::npos},
  };
  for (const auto& c : cases) EXPECT_EQ(FindLastDot(c.path), c.dot) << c.path;
}

// Paths are UTF-8 text here: the locale compares their characters, those
// the ANSI code page lacks (Greek under 1252) included.
TEST(EqualPathNoCase, ComparesTheCharactersOfPathText) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {".VORN", ".vorn", true},
      {".\xC3\x89T\xC3\x89", ".\xC3\xA9t\xC3\xA9", true},  // ÉTÉ, été
      {".\xCE\x95\xCE\x9B", ".\xCE\xB5\xCE\xBB", true},    // ΕΛ, ελ
      {".vorn", ".vorm", false},
      {".vor", ".vorn", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualPathNoCase(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(EqualPathNoCase(c.b, c.a), c.equal) << c.b << " vs " << c.a;
  }
  // Bytes that are no path text compare as bytes, never as equal letters.
  EXPECT_FALSE(EqualPathNoCase(".v\xE9rn", ".v\xC9rn"));
  EXPECT_TRUE(EqualPathNoCase(".v\xE9rn", ".v\xE9rn"));
}

}  // namespace
}  // namespace trelmox::platform
