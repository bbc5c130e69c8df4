// The user stopping a run: the same case on every system, where on Linux
// SIGINT ends the tool and under Wine the same signal reaches the Windows
// build as the console's Ctrl-C. The new file a stopped import was writing
// goes with it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e/run_tool.h"
#include "support/temp_dir.h"

namespace trelmox::testing {
namespace {

constexpr char kHeader[] = "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n";
constexpr char kRow[] = "\"a.avi\",1,Original,no,100,Monitor,1.00\r\n";

// The low byte of STATUS_CONTROL_C_EXIT, the status a process ends with when
// the console's Ctrl-C ends it; Wine passes the low byte on as the exit status.
constexpr int kControlCExitStatus = 0x3A;

// A descriptor closed when the test leaves, whichever way it leaves.
class OpenFd {
 public:
  explicit OpenFd(int fd) : fd_(fd) {}
  ~OpenFd() {
    if (fd_ >= 0) close(fd_);
  }
  OpenFd(const OpenFd&) = delete;
  OpenFd& operator=(const OpenFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// True once the tool has its new file: named beside the destination, or open
// without a name, as Linux keeps it until it is put in place.
bool NewFileUnderWay(const RunningTool& tool, const std::string& folder) {
  for (const std::string& name : Listing(folder)) {
    if (name.find(".trelmox-tmp-") != std::string::npos) return true;
  }
  return tool.WritesNewFileIn(folder);
}

// An import reading rows from a generator that has sent some and goes on
// running: stopped there, it saves nothing, leaves no new file behind, and
// does not end as a success.
TEST(Interrupt, AnImportStoppedWhileReadingAPipeLeavesNothing) {
  TempDir dir;
  const std::string fifo = dir.File("rows");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The test holds the pipe open for reading and writing: its rows wait in
  // the pipe until the tool opens it, and the tool never sees its end.
  const OpenFd generator(open(fifo.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_GE(generator.get(), 0);
  std::string rows = kHeader;
  for (int i = 0; i < 50; ++i) rows += kRow;
  ASSERT_EQ(write(generator.get(), rows.data(), rows.size()), static_cast<ssize_t>(rows.size()));

  RunOptions options;
  options.folder = dir.path();
  options.stdinPath = fifo;
  RunningTool tool({"-", "out.vorn"}, options);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool underWay = false;
  while (!(underWay = NewFileUnderWay(tool, dir.path())) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(underWay) << "the import made no new file within 20 s";
  ASSERT_EQ(kill(tool.pid(), SIGINT), 0);
  const ToolRun run = tool.Finish();

  if (TestingWindowsBuild()) {
    EXPECT_EQ(run.status, kControlCExitStatus) << run.err;
  } else {
    EXPECT_EQ(run.signal, SIGINT) << "status " << run.status << ": " << run.err;
  }
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"rows"});
}

}  // namespace
}  // namespace trelmox::testing
