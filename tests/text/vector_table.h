#pragma once
// Loads the tab-separated speed vectors of tests/data: one row per line,
// "#" lines skipped.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace trelmox::testing {

struct VectorRow {
  int line = 0;                      // line number in the file, for messages
  std::vector<std::string> fields;
};

inline std::vector<VectorRow> LoadVectors(const std::string& name) {
  std::vector<VectorRow> rows;
  const std::string path = std::string(TRELMOX_TEST_DATA_DIR) + "/" + name;
  std::ifstream in(path);
  EXPECT_TRUE(in.is_open()) << path;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    if (text.empty() || text[0] == '#') continue;
    VectorRow row;
    row.line = line;
    std::istringstream fields(text);
    for (std::string field; std::getline(fields, field, '\t');) row.fields.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace trelmox::testing
