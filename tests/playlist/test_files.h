#pragma once
// File helpers for the store's file tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/wide_char.h"

namespace trelmox::testing {

// A narrow path as the store receives it.
inline WideString Wide(const std::string& narrow) {
  WideString wide;
  EXPECT_TRUE(platform::AnsiToWide(narrow, &wide));
  return wide;
}

}  // namespace trelmox::testing
