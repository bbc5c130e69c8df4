// The locale's case-insensitive comparison and the multibyte search for the
// last dot, as the Windows build gets them from the system and its runtime.

#include "platform/strings.h"

#include <gtest/gtest.h>
#include <mbctype.h>
#include <windows.h>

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

// The search goes by the runtime's multibyte code page, which is the ANSI
// code page from start-up.
TEST(FindLastDot, SearchesByTheAnsiCodePage) {
  EXPECT_EQ(static_cast<unsigned>(_getmbcp()), GetACP());
}

// Under a double-byte code page a lead byte takes the byte after it, dot or
// not, into one character.
TEST(FindLastDot, SearchesByWholeCharactersOfADoubleByteCodePage) {
  if (_setmbcp(932) != 0) GTEST_SKIP() << "code page 932 is not available";
  struct RestoreAnsi {
    ~RestoreAnsi() { _setmbcp(_MB_CP_ANSI); }
  } restore;
  EXPECT_EQ(FindLastDot("\x82\xA0.txt"), 2u);
  EXPECT_EQ(FindLastDot("a.\x81.b"), 1u);
  EXPECT_EQ(FindLastDot("a\x81."), std::string_view::npos);
}

}  // namespace
}  // namespace trelmox::platform
