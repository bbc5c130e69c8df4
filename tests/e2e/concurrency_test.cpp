// Two conversions on the same files at once. An existing file being
// replaced is held exclusively and one being read admits no writer, so the
// second conversion fails with status 1 and the first finishes whole; two
// imports replacing the same playlist leave one of the two complete
// playlists.
//
// To make the overlap certain, the first process is stopped (SIGSTOP) while it
// holds the file, and let go on once the second has run.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/expect_failure.h"
#include "e2e/run_tool.h"
#include "support/temp_dir.h"

namespace trelmox::testing {
namespace {

// A text playlist of `count` rows, each naming its own number.
std::string ManyRows(int count, const std::string& tag) {
  std::string text = "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n";
  for (int i = 0; i < count; ++i) {
    text += "\"/videos/" + tag + " clip number " + std::to_string(i) +
            ".mp4\",2,Original,yes,50,Desktop,1.25\r\n";
  }
  return text;
}

constexpr int kRows = 20000;

constexpr char kCannotSeeHolds[] =
    "this kernel does not list record locks in /proc/<pid>/fdinfo, so a held file cannot be seen";

class Concurrency : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.folder = dir_.path();
    csv_ = ManyRows(kRows, "a");
    WriteBytes(dir_.File("list.csv"), csv_);
    ASSERT_EQ(RunTool({"list.csv", "list.vorn"}, options_).status, 0);
  }

  // Runs the tool with `args` until it holds `held`, stops it there, runs
  // `meanwhile`, lets it go on and returns how it ended. A fast run may let
  // go of the file before it can be stopped; it is then run again.
  ToolRun RunWhileHeld(const std::vector<std::string>& args, const std::string& held,
                       const std::function<void()>& meanwhile) {
    // The destination is the file a conversion replaces; the source it reads.
    const bool replaces = held == args.back();
    for (int attempt = 0; attempt < 10; ++attempt) {
      RunningTool holder(args, options_);
      if (!holder.PauseHolding(dir_.File(held), replaces)) {
        holder.Finish();
        continue;
      }
      meanwhile();
      holder.Resume();
      return holder.Finish();
    }
    ADD_FAILURE() << "the tool never held " << held << " long enough to be stopped";
    return {};
  }

  TempDir dir_;
  RunOptions options_;
  std::string csv_;
};

TEST_F(Concurrency, TwoExportsToOneFile) {
  if (!CanSeeHolds()) GTEST_SKIP() << kCannotSeeHolds;
  // An existing text file is held while it is replaced; a new one has no
  // name to hold until it is complete.
  WriteBytes(dir_.File("out.csv"), "old");
  ToolRun second;
  const ToolRun first = RunWhileHeld({"list.vorn", "out.csv"}, "out.csv", [&] {
    second = RunTool({"list.vorn", "out.csv"}, options_);
  });
  ExpectFailed(second, "out.csv", "is in use by another program");
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(ReadBytes(dir_.File("out.csv")), csv_);
}

TEST_F(Concurrency, AnImportCannotReadATextFileBeingWritten) {
  if (!CanSeeHolds()) GTEST_SKIP() << kCannotSeeHolds;
  WriteBytes(dir_.File("out.csv"), "old");
  ToolRun importer;
  const ToolRun exporter = RunWhileHeld({"list.vorn", "out.csv"}, "out.csv", [&] {
    importer = RunTool({"out.csv", "other.vorn"}, options_);
  });
  ExpectFailed(importer, "out.csv", "is in use by another program");
  EXPECT_FALSE(Exists(dir_.File("other.vorn")));
  EXPECT_EQ(exporter.status, 0);
  EXPECT_EQ(ReadBytes(dir_.File("out.csv")), csv_);
}

TEST_F(Concurrency, AnExportCannotWriteATextFileBeingRead) {
  if (!CanSeeHolds()) GTEST_SKIP() << kCannotSeeHolds;
  ToolRun exporter;
  const ToolRun importer = RunWhileHeld({"list.csv", "other.vorn"}, "list.csv", [&] {
    exporter = RunTool({"list.vorn", "list.csv"}, options_);
  });
  ExpectFailed(exporter, "list.csv", "is in use by another program");
  EXPECT_EQ(importer.status, 0);
  EXPECT_EQ(ReadBytes(dir_.File("list.csv")), csv_) << "the source was emptied under its reader";
  EXPECT_EQ(ReadBytes(dir_.File("other.vorn")), ReadBytes(dir_.File("list.vorn")));
}

TEST_F(Concurrency, TwoImportsToOnePlaylistLeaveOneWhole) {
  WriteBytes(dir_.File("b.csv"), ManyRows(kRows / 2, "b"));
  ASSERT_EQ(RunTool({"b.csv", "b.vorn"}, options_).status, 0);
  const std::string a = ReadBytes(dir_.File("list.vorn"));
  const std::string b = ReadBytes(dir_.File("b.vorn"));

  for (int round = 0; round < 5; ++round) {
    std::filesystem::remove(dir_.File("same.vorn"));
    RunningTool first({"list.csv", "same.vorn"}, options_);
    RunningTool second({"b.csv", "same.vorn"}, options_);
    const int firstStatus = first.Finish().status;
    const int secondStatus = second.Finish().status;
    const std::string result = ReadBytes(dir_.File("same.vorn"));
    EXPECT_TRUE(result == a || result == b) << "a mixed playlist of " << result.size() << " bytes";
    if (!TestingWindowsBuild()) {
      // A rename replaces the name in one step, whoever else renames.
      EXPECT_EQ(firstStatus, 0);
      EXPECT_EQ(secondStatus, 0);
    } else {
      // Windows may refuse a replace while another one is under way, even
      // after the retries; the import that gave up says so, and the other's
      // playlist stands.
      EXPECT_TRUE(firstStatus == 0 || secondStatus == 0);
      if (firstStatus != 0) {
        EXPECT_EQ(result, b);
      }
      if (secondStatus != 0) {
        EXPECT_EQ(result, a);
      }
    }
  }
}

}  // namespace
}  // namespace trelmox::testing
