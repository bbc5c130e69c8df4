// The whole tool on a file system that is too small for its output: a tmpfs
// of 32 KiB, mounted for the test when the machine allows it (root).

#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/expect_failure.h"
#include "e2e/run_tool.h"
#include "support/temp_dir.h"

namespace trelmox::testing {
namespace {

class TinyFileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(mountPoint_);
    if (geteuid() != 0 || mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, "size=32k") != 0) {
      GTEST_SKIP() << "cannot mount a small tmpfs here";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount(mountPoint_.c_str());
  }

  TempDir dir_;
  std::string mountPoint_ = dir_.File("tiny");
  bool mounted_ = false;
};

// The system's words for a full disk; Wine's under Wine, where Windows itself
// says "There is not enough space on the disk".
const Reason kDiskFull{"No space left on device", "Disk full"};

TEST_F(TinyFileSystem, ConversionsThatDoNotFitFailAndKeepTheOldFiles) {
  RunOptions options;
  options.folder = dir_.path();
  std::string csv = "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n";
  for (int i = 0; i < 2000; ++i) {
    csv += "\"/videos/clip " + std::to_string(i) + ".mp4\",1,Original,no,100,Monitor,1.00\r\n";
  }
  WriteBytes(dir_.File("big.csv"), csv);
  ASSERT_EQ(RunTool({"big.csv", "big.vorn"}, options).status, 0);
  WriteBytes(dir_.File("small.csv"), csv.substr(0, csv.find('\n', 100) + 1));
  ASSERT_EQ(RunTool({"small.csv", "tiny/list.vorn"}, options).status, 0);
  const std::string old = ReadBytes(dir_.File("tiny/list.vorn"));

  ExpectFailed(RunTool({"big.csv", "tiny/list.vorn"}, options), "tiny/list.vorn", kDiskFull);
  EXPECT_EQ(ReadBytes(dir_.File("tiny/list.vorn")), old);

  // An export that does not fit keeps the old text whole.
  WriteBytes(dir_.File("tiny/out.csv"), "old text");
  ExpectFailed(RunTool({"big.vorn", "tiny/out.csv"}, options), "tiny/out.csv", kDiskFull);
  EXPECT_EQ(ReadBytes(dir_.File("tiny/out.csv")), "old text");

  EXPECT_EQ(Listing(mountPoint_), (std::vector<std::string>{"list.vorn", "out.csv"}))
      << "a temporary file was left behind";
}

}  // namespace
}  // namespace trelmox::testing
