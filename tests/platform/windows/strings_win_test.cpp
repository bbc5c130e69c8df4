// The locale's case-insensitive comparison of narrow text and of path text,
// and the search for a path's last dot, as the Windows build has them.

#include "platform/strings.h"

#include <gtest/gtest.h>

#include <string>

namespace trelmox::platform {
namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

TEST(CompareNoCase, FoldsLettersAndOrdersWithoutRegardToCase) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {".vorn", ".vorn", 0},
      {".VORN", ".vorn", 0},
      {"List.Vorn", "lIST.vORN", 0},
      {"", "", 0},
      {".vorn", ".vorm", 1},
      {".vor", ".vorn", -1},
      {"", "a", -1},
      // By byte value "B" sorts before "a"; without case it comes after.
      {"B", "a", 1},
      {"a", "B", -1},
      // The locale folds letters beyond ASCII too: É and é in code page 1252.
      {"\xC9t\xC9", "\xE9t\xE9", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareNoCase(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(Sign(CompareNoCase(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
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
TEST(ComparePathNoCase, ComparesTheCharactersOfPathText) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {".VORN", ".vorn", 0},
      {".\xC3\x89T\xC3\x89", ".\xC3\xA9t\xC3\xA9", 0},                  // ÉTÉ, été
      {".\xCE\x95\xCE\x9B", ".\xCE\xB5\xCE\xBB", 0},                    // ΕΛ, ελ
      {".vorn", ".vorm", 1},
      {".vor", ".vorn", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(ComparePathNoCase(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(Sign(ComparePathNoCase(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
  }
  // Bytes that are no path text compare as bytes, never as equal letters.
  EXPECT_NE(ComparePathNoCase(".v\xE9rn", ".v\xC9rn"), 0);
}

}  // namespace
}  // namespace trelmox::platform
