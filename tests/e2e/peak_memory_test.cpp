// Both directions stream: however large the playlist, or an entry's name,
// the peak memory stays within a fixed bound over what the tool takes to
// export a playlist of one entry. Measured as the peak resident size of each run
// (the Windows build's too, through Wine).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_tool.h"
#include "support/playlist_files.h"
#include "support/temp_dir.h"

namespace trelmox::testing {
namespace {

constexpr long kBoundKiB = 16 * 1024;

// The command that starts the tool, as RunTool builds it.
std::string ToolCommand() {
  if (const char* command = std::getenv("TRELMOX_COMMAND")) return command;
#ifdef TRELMOX_TOOL_EMULATOR
  return std::string(TRELMOX_TOOL_EMULATOR) + " " + TRELMOX_TOOL_PATH;
#else
  return TRELMOX_TOOL_PATH;
#endif
}

constexpr char kTimer[] = "/usr/bin/time";

// One run of the tool: its exit status and its peak resident size in KiB,
// which the timer reports from the run's own process (a process forked from
// this large test would carry this one's peak).
struct MeasuredRun {
  int status = -1;
  long peak = -1;
};

MeasuredRun Measure(const std::vector<std::string>& args, RunOptions options) {
  const std::string report = options.folder + "/peak.txt";
  options.command = std::string(kTimer) + " -f %M -o " + report + " " + ToolCommand();
  MeasuredRun measured;
  measured.status = RunTool(args, options).status;
  // After a failed run the timer puts a line of its own before the figure.
  std::istringstream lines(ReadBytes(report));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) measured.peak = std::stol(line);
  }
  return measured;
}

class PeakMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kTimer, X_OK) != 0) GTEST_SKIP() << kTimer << " is missing";
    options_.folder = dir_.path();
    // A sanitizer build keeps freed memory aside for a while, which would
    // count every name ever read; a plain build frees it at once.
    const char* asan = std::getenv("ASAN_OPTIONS");
    options_.environment.emplace_back(
        "ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":quarantine_size_mb=0");
    SavePlaylist(dir_.File("one.vorn"), {{.name = "/v/one.mp4"}});
    const MeasuredRun own = Measure({"one.vorn", "one.csv"}, options_);
    ASSERT_EQ(own.status, 0);
    ASSERT_GT(own.peak, 0);
    own_ = own.peak;
  }

  TempDir dir_;
  RunOptions options_;
  long own_ = 0;  // KiB
};

// Names the ANSI code page holds, so that the Windows build makes its pass
// that chooses the encoding over every entry.
TEST_F(PeakMemory, ALargePlaylistExportsInBoundedMemory) {
  std::vector<TestEntry> entries(200000);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].name = "/media/archive/season " + std::to_string(i % 7) + "/clip number " +
                      std::to_string(i) + " of the long holiday.mp4";
  }
  SavePlaylist(dir_.File("large.vorn"), entries);
  const MeasuredRun run = Measure({"large.vorn", "large.csv"}, options_);
  ASSERT_EQ(run.status, 0);
  EXPECT_LE(run.peak - own_, kBoundKiB) << "peak " << run.peak << " KiB, one entry " << own_ << " KiB";
}

// The import encodes each entry into the new file as it reads it.
TEST_F(PeakMemory, ALargeTextImportsInBoundedMemory) {
  std::string text = "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n";
  for (int i = 0; i < 200000; ++i) {
    text += "\"/media/archive/clip number " + std::to_string(i) +
            " of the long holiday.mp4\",2,Original,yes,50,Desktop,1.25\r\n";
  }
  WriteBytes(dir_.File("large.csv"), text);
  const MeasuredRun run = Measure({"large.csv", "large.vorn"}, options_);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(LoadPlaylist(dir_.File("large.vorn")).size(), 200000u);
  EXPECT_LE(run.peak - own_, kBoundKiB) << "peak " << run.peak << " KiB, one entry " << own_ << " KiB";
}

// A name far longer than any line is refused without being read.
TEST_F(PeakMemory, AHugeNameIsRefusedInBoundedMemory) {
  SavePlaylist(dir_.File("huge.vorn"), {{.name = std::string(std::size_t{40} << 20, 'n')}});
  const ToolRun run = RunTool({"huge.vorn", "huge.csv"}, options_);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, ConsoleLines("trelmox: huge.csv: entry 1: its name is 41943040 UTF-16 units "
                                  "long, and a line holds at most 999 bytes\n"));
  const MeasuredRun measured = Measure({"huge.vorn", "huge.csv"}, options_);
  ASSERT_EQ(measured.status, 1);
  EXPECT_LE(measured.peak - own_, kBoundKiB)
      << "peak " << measured.peak << " KiB, one entry " << own_ << " KiB";
}

}  // namespace
}  // namespace trelmox::testing
