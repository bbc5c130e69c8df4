// The source stays as it was whatever the destination is called, standard
// streams closed at start stay closed to the conversion, "-" is a standard
// stream on the text side, and what the tool writes on standard output is
// checked like any other write.

#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/expect_failure.h"
#include "e2e/fifo_peer.h"
#include "e2e/run_tool.h"
#include "support/temp_dir.h"

namespace trelmox::testing {
namespace {

// The source both directions start from, and must find as it was.
constexpr char kCsv[] =
    "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n"
    "\"/home/me/clips/first.mkv\",1,Maximized,no,75,Monitor,0.50\r\n";

class SourceSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.folder = dir_.path();
    WriteBytes(dir_.File("list.csv"), kCsv);
    ASSERT_EQ(Run({"list.csv", "list.vorn"}).status, 0);
    vorn_ = ReadBytes(dir_.File("list.vorn"));
  }

  ToolRun Run(const std::vector<std::string>& args, RunOptions options = {}) {
    options.folder = dir_.path();
    return RunTool(args, options);
  }

  // Both files as they were made, and nothing else in the folder.
  void ExpectSourcesUntouched() {
    EXPECT_EQ(ReadBytes(dir_.File("list.csv")), kCsv);
    EXPECT_EQ(ReadBytes(dir_.File("list.vorn")), vorn_);
    EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"list.csv", "list.vorn"}));
  }

  TempDir dir_;
  RunOptions options_;
  std::string vorn_;
};

// A source opened with a standard stream closed would take its number; the
// name of that stream, or of the number, is then the source's.
TEST_F(SourceSafety, ClosedStandardStreamsAndDescriptorsNeverNameTheSource) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "descriptors and /dev/fd are POSIX";
  struct Case {
    std::vector<std::string> args;
    int closed;
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {{"list.vorn", "/dev/stdout"}, 1, "/dev/stdout", "Bad file descriptor"},
      {{"list.vorn", "-"}, 1, "-", "Bad file descriptor"},
      {{"list.vorn", "/dev/stdin"}, 0, "/dev/stdin", "Bad file descriptor"},
      {{"/dev/stdin", "list.vorn"}, 0, "/dev/stdin", "Bad file descriptor"},
      {{"-", "list.vorn"}, 0, "-", "Bad file descriptor"},
      {{"list.vorn", "/dev/fd/3"}, 3, "/dev/fd/3", "is the same file as the source"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + ", descriptor " + std::to_string(c.closed));
    RunOptions options;
    options.closedDescriptors = {c.closed};
    ExpectFailed(Run(c.args, options), c.path, c.reason);
    ExpectSourcesUntouched();
  }
}

// Standard input or output that is the other side's file: refused, as any
// other name of the source.
TEST_F(SourceSafety, AStandardStreamThatIsTheSourceIsRefused) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "Wine cannot say which file it hands a program as a standard stream";
  }
  RunOptions fromPlaylist;
  fromPlaylist.stdinPath = dir_.File("list.vorn");
  ExpectFailed(Run({"-", "list.vorn"}, fromPlaylist), "list.vorn", "is the same file as the source");
  RunOptions intoPlaylist;
  intoPlaylist.stdoutPath = dir_.File("list.vorn");
  intoPlaylist.stdoutAppends = true;
  ExpectFailed(Run({"list.vorn", "-"}, intoPlaylist), "-", "is the same file as the source");
  ExpectSourcesUntouched();
}

// "-" is standard input or output on the text side; "./-" is a file.
TEST_F(SourceSafety, ADashIsAStandardStreamAndDotSlashDashAFile) {
  const ToolRun exported = Run({"list.vorn", "-"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, kCsv);
  EXPECT_EQ(exported.err, "");

  RunOptions fromText;
  fromText.stdinPath = dir_.File("list.csv");
  const ToolRun imported = Run({"-", "piped.vorn"}, fromText);
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(ReadBytes(dir_.File("piped.vorn")), vorn_);

  ASSERT_EQ(Run({"list.vorn", "./-"}).status, 0);
  EXPECT_EQ(ReadBytes(dir_.File("-")), kCsv);
  ASSERT_EQ(Run({"./-", "dashed.vorn"}).status, 0);
  EXPECT_EQ(ReadBytes(dir_.File("dashed.vorn")), vorn_);
}

// A FIFO is no playlist: refused at once, never waited on; as the text side
// it is read as it comes.
TEST_F(SourceSafety, AFifoIsRefusedAsAPlaylistAndReadAsText) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "FIFOs are POSIX";
  ASSERT_EQ(mkfifo(dir_.File("fifo.vorn").c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  ExpectFailed(Run({"fifo.vorn", "out.csv"}), "fifo.vorn", "is not a regular file");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_FALSE(Exists(dir_.File("out.csv")));

  ASSERT_EQ(mkfifo(dir_.File("fifo.csv").c_str(), 0600), 0);
  RunningTool tool({"fifo.csv", "from-fifo.vorn"}, options_);
  const bool written = WriteFifoInBursts(dir_.File("fifo.csv"), {kCsv}, std::chrono::milliseconds(0),
                                         std::chrono::seconds(60));
  if (!written) kill(tool.pid(), SIGKILL);
  const ToolRun imported = tool.Finish();
  EXPECT_TRUE(written) << "the tool did not read the FIFO within a minute";
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(ReadBytes(dir_.File("from-fifo.vorn")), vorn_);
}

// Every message meant for standard output fails the run when it cannot be
// written there; the message on standard error says why.
TEST_F(SourceSafety, AFullStandardOutputFailsEveryMessage) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "/dev/full is Linux's";
  RunOptions full;
  full.stdoutPath = "/dev/full";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--version"}, {"--help"}, {"-h"}, {"one.vorn"}, {"a.csv", "b.csv"}}) {
    SCOPED_TRACE(args[0]);
    ExpectFailed(Run(args, full), "write error", "No space left on device");
  }
}

}  // namespace
}  // namespace trelmox::testing
