#pragma once
// A path as the tests write it (path text) in the wide form the store
// takes, and back.

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "platform/wide_char.h"

namespace trelmox::testing {

inline WideString Wide(const std::string& narrow) {
  WideString wide;
  EXPECT_TRUE(platform::PathToWide(narrow, &wide));
  return wide;
}

inline std::string PathText(const WideString& wide) {
  std::string text;
  platform::WideToPath(wide, &text);
  return text;
}

}  // namespace trelmox::testing
