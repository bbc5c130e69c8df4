// The tool writes and reads the same ".vorn" bytes on every host: the example
// text imports to exactly the playlist file an x86-64 build made of it (kept
// in tests/data), and that file exports to exactly the example text. On a
// big-endian host this covers the whole road: names through the code page
// into UTF-16, numbers and floats into the file's little-endian fields.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/run_tool.h"
#include "support/temp_dir.h"

namespace trelmox::testing {
namespace {

constexpr char kExampleText[] = TRELMOX_EXAMPLES_DIR "/playlist.csv";
constexpr char kExamplePlaylist[] = TRELMOX_TEST_DATA_DIR "/example-playlist.vorn";

class GoldenPlaylist : public ::testing::Test {
 protected:
  void SetUp() override {
    if (TestingWindowsBuild()) {
      GTEST_SKIP() << "the example's names are UTF-8, which is not the Windows ANSI code page";
    }
  }

  ToolRun Run(const std::vector<std::string>& args) {
    RunOptions options;
    options.folder = dir_.path();
    return RunTool(args, options);
  }

  TempDir dir_;
};

// The first differing byte, or -1: a readable failure for binary files.
long FirstDifference(const std::string& a, const std::string& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) return static_cast<long>(i);
  }
  return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

TEST_F(GoldenPlaylist, ImportWritesTheGoldenBytes) {
  WriteBytes(dir_.File("playlist.csv"), ReadBytes(kExampleText));
  const ToolRun run = Run({"playlist.csv", "playlist.vorn"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string golden = ReadBytes(kExamplePlaylist);
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(FirstDifference(ReadBytes(dir_.File("playlist.vorn")), golden), -1);
}

TEST_F(GoldenPlaylist, ExportReadsTheGoldenBytes) {
  WriteBytes(dir_.File("playlist.vorn"), ReadBytes(kExamplePlaylist));
  const ToolRun run = Run({"playlist.vorn", "playlist.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(dir_.File("playlist.csv")), ReadBytes(kExampleText));
}

}  // namespace
}  // namespace trelmox::testing
