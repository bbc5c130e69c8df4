#include "platform/strings.h"

#include <gtest/gtest.h>

#include <string_view>

namespace trelmox::platform {
namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

TEST(CompareNoCase, FoldsOnlyAsciiLettersAndOrdersBytesUnsigned) {
  struct Case {
    std::string_view a;
    std::string_view b;
    int sign;
  };
  const Case cases[] = {
      {"", "", 0},
      {".vorn", ".VORN", 0},
      {".VoRn", ".vorn", 0},
      {".vorn", ".vorn ", -1},  // a longer string after an equal start
      {"abc", "abd", -1},
      {"B", "a", 1},   // case is ignored before ordering
      {"_", "a", -1},  // letters order as lower case
      {"_", "A", -1},
      {"[", "z", -1},
      {"\xC3\xA9", "\xC3\x89", 1},  // é and É are different bytes
      {"\x80", "z", 1},             // high bytes order above ASCII
      {std::string_view("a\0b", 3), std::string_view("A\0B", 3), 0},
      {std::string_view("a\0b", 3), "a", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(CompareNoCase(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(Sign(CompareNoCase(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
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
