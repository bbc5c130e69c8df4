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

// The names in a folder, sorted: shows stray temporary files.
inline std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace trelmox::testing
