#pragma once
// A narrow path as the tests write it, in the wide form the store and the
// file layer take.

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "platform/wide_char.h"

namespace trelmox::testing {

inline WideString Wide(const std::string& narrow) {
  WideString wide;
  EXPECT_TRUE(platform::AnsiToWide(narrow, &wide));
  return wide;
}

}  // namespace trelmox::testing
