// The tool at the edge of the file system, run as a person would in a
// scratch folder: links, special files, one file under two names, standard
// output, signals, limits, permissions and long paths. Nothing outside the
// scratch folder is ever written; cases that need root (device nodes,
// another user's file) skip with the reason elsewhere.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/expect_failure.h"
#include "e2e/fifo_peer.h"
#include "e2e/run_tool.h"
#include "support/playlist_files.h"
#include "support/temp_dir.h"

namespace trelmox::testing {
namespace {

constexpr char kCsv[] =
    "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n"
    "\"/videos/a.mp4\",2,Original,yes,50,Desktop,1.25\r\n"
    "\"/videos/b.mp4\",1,Maximized,no,100,Monitor,1.00\r\n";

constexpr uid_t kNobody = 65534;

bool IsRoot() { return geteuid() == 0; }

class FileEdge : public ::testing::Test {
 protected:
  void SetUp() override {
    if (TestingWindowsBuild()) GTEST_SKIP() << "these cases are the POSIX file system's";
    options_.folder = dir_.path();
    WriteBytes(dir_.File("list.csv"), kCsv);
    ASSERT_EQ(Run({"list.csv", "list.vorn"}).status, 0);
    vorn_ = ReadBytes(dir_.File("list.vorn"));
  }

  ToolRun Run(const std::vector<std::string>& args) { return RunTool(args, options_); }
  ToolRun Run(const std::vector<std::string>& args, RunOptions options) {
    if (options.folder.empty()) options.folder = dir_.path();
    return RunTool(args, options);
  }

  TempDir dir_;
  RunOptions options_;
  std::string vorn_;
};

bool IsFifo(const std::string& path) { return std::filesystem::is_fifo(path); }

// A ".vorn" destination that is not a regular file, directly or through a
// link, is refused and stays what it was.
TEST_F(FileEdge, OnlyRegularFilesBecomePlaylists) {
  ASSERT_EQ(mkfifo(dir_.File("fifo.vorn").c_str(), 0600), 0);
  ASSERT_EQ(symlink("fifo.vorn", dir_.File("to-fifo.vorn").c_str()), 0);
  // A link made in the scratch folder to the system's null device: refused,
  // so the device is never touched (nor by the folder's clean-up:
  // ScratchFolder.CleaningUpLeavesWhatItsLinksLeadTo).
  ASSERT_EQ(symlink("/dev/null", dir_.File("null.vorn").c_str()), 0);
  struct stat null {};
  ASSERT_EQ(stat("/dev/null", &null), 0);
  for (const char* name : {"fifo.vorn", "to-fifo.vorn", "null.vorn"}) {
    SCOPED_TRACE(name);
    ExpectFailed(Run({"list.csv", name}), name, "is not a regular file");
  }
  EXPECT_TRUE(IsFifo(dir_.File("fifo.vorn")));
  struct stat after {};
  ASSERT_EQ(stat("/dev/null", &after), 0);
  EXPECT_EQ(after.st_mode, null.st_mode);
  EXPECT_EQ(after.st_rdev, null.st_rdev);
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"fifo.vorn", "list.csv", "list.vorn",
                                                            "null.vorn", "to-fifo.vorn"}));
}

// The scratch folder's clean-up removes a link as a link: a file and a
// folder outside it keep their permissions and content, though the clean-up
// widens the permissions of what is its own. (A link to the null device
// would stand for a link to anything, but would change the machine itself
// when this fails.)
TEST(ScratchFolder, CleaningUpLeavesWhatItsLinksLeadTo) {
  TempDir outside;
  const std::string file = outside.File("file");
  const std::string folder = outside.File("folder");
  WriteBytes(file, "kept");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  WriteBytes(folder + "/inner", "kept");
  ASSERT_EQ(chmod(file.c_str(), 0400), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
  std::string removed;
  {
    TempDir scratch;
    removed = scratch.path();
    ASSERT_EQ(symlink(file.c_str(), scratch.File("to-file").c_str()), 0);
    ASSERT_EQ(symlink(folder.c_str(), scratch.File("to-folder").c_str()), 0);
    ASSERT_TRUE(std::filesystem::create_directory(scratch.File("locked")));
    WriteBytes(scratch.File("locked/inner"), "");
    ASSERT_EQ(chmod(scratch.File("locked").c_str(), 0), 0);
  }
  EXPECT_FALSE(Exists(removed));
  const auto modeOf = [](const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode;
  };
  EXPECT_EQ(modeOf(file) & 07777, 0400u);
  EXPECT_EQ(modeOf(folder) & 07777, 0500u);
  EXPECT_EQ(ReadBytes(file), "kept");
  EXPECT_EQ(ReadBytes(folder + "/inner"), "kept");
}

TEST_F(FileEdge, ADeviceNodeIsNeverReplaced) {
  if (!IsRoot()) GTEST_SKIP() << "making a device node needs root";
  // A node of the null device, made in the scratch folder.
  ASSERT_EQ(mknod(dir_.File("device.vorn").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(symlink("device.vorn", dir_.File("link.vorn").c_str()), 0);
  ExpectFailed(Run({"list.csv", "device.vorn"}), "device.vorn", "is not a regular file");
  ExpectFailed(Run({"list.csv", "link.vorn"}), "link.vorn", "is not a regular file");
  EXPECT_TRUE(std::filesystem::is_character_file(dir_.File("device.vorn")));
  // A text destination that is a device is written in place.
  ASSERT_EQ(mknod(dir_.File("device.csv").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  EXPECT_EQ(Run({"list.vorn", "device.csv"}).status, 0);
  EXPECT_TRUE(std::filesystem::is_character_file(dir_.File("device.csv")));
}

TEST_F(FileEdge, LinksAreFollowedDanglingOnesCreateLoopsFail) {
  ASSERT_EQ(symlink("made.vorn", dir_.File("dangling.vorn").c_str()), 0);
  ASSERT_EQ(Run({"list.csv", "dangling.vorn"}).status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.File("dangling.vorn")));
  EXPECT_EQ(ReadBytes(dir_.File("made.vorn")), vorn_);

  ASSERT_EQ(symlink("loop-b.vorn", dir_.File("loop-a.vorn").c_str()), 0);
  ASSERT_EQ(symlink("loop-a.vorn", dir_.File("loop-b.vorn").c_str()), 0);
  ExpectFailed(Run({"list.csv", "loop-a.vorn"}), "loop-a.vorn", "Too many levels of symbolic links");
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.File("loop-a.vorn")));

  // A link to an existing text file: the file it names is replaced.
  WriteBytes(dir_.File("real.csv"), "old");
  ASSERT_EQ(symlink("real.csv", dir_.File("link.csv").c_str()), 0);
  ASSERT_EQ(Run({"list.vorn", "link.csv"}).status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.File("link.csv")));
  EXPECT_EQ(ReadBytes(dir_.File("real.csv")), kCsv);
}

// One file under two names is refused before anything is opened for
// writing; both names keep their bytes.
TEST_F(FileEdge, TheSourceIsNeverTheDestination) {
  ASSERT_EQ(symlink("list.csv", dir_.File("same.vorn").c_str()), 0);
  ASSERT_EQ(link(dir_.File("list.vorn").c_str(), dir_.File("hard.csv").c_str()), 0);
  ASSERT_EQ(symlink(".", dir_.File("here").c_str()), 0);
  ASSERT_EQ(link(dir_.File("list.csv").c_str(), dir_.File("twin.vorn").c_str()), 0);
  struct Case {
    std::vector<std::string> args;
    std::string destination;
  };
  const Case cases[] = {
      {{"list.csv", "same.vorn"}, "same.vorn"},         // a symbolic link to the source
      {{"list.vorn", "hard.csv"}, "hard.csv"},          // a hard link of the source
      {{"here/list.csv", "twin.vorn"}, "twin.vorn"},    // through a link to its folder
      {{"list.vorn", "here/hard.csv"}, "here/hard.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    ExpectFailed(Run(c.args), c.destination, "is the same file as the source");
  }
  EXPECT_EQ(ReadBytes(dir_.File("list.csv")), kCsv);
  EXPECT_EQ(ReadBytes(dir_.File("list.vorn")), vorn_);

  // Standard output redirected to the source: refused before the shell's
  // file is written.
  RunOptions appending;
  appending.stdoutPath = dir_.File("list.vorn");
  appending.stdoutAppends = true;
  ExpectFailed(Run({"list.vorn", "/dev/stdout"}, appending), "/dev/stdout",
               "is the same file as the source");
  EXPECT_EQ(ReadBytes(dir_.File("list.vorn")), vorn_);
}

// The file standard output writes to is written through standard output,
// as the shell opened it.
TEST_F(FileEdge, StandardOutputHonoursAppendAndTruncate) {
  struct Case {
    const char* what;
    std::string destination;
    bool appends;
    std::string expected;
  };
  const Case cases[] = {
      {">> log, /dev/stdout", "/dev/stdout", true, std::string("old line\n") + kCsv},
      {">> log, log by name", "log", true, std::string("old line\n") + kCsv},
      {"> log, /dev/stdout", "/dev/stdout", false, kCsv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir_.File("log"), "old line\n");
    RunOptions options;
    options.stdoutPath = dir_.File("log");
    options.stdoutAppends = c.appends;
    const ToolRun run = Run({"list.vorn", c.destination}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(dir_.File("log")), c.expected);
  }
}

TEST_F(FileEdge, ATextFifoIsWrittenInPlace) {
  ASSERT_EQ(mkfifo(dir_.File("out.csv").c_str(), 0600), 0);
  RunningTool tool({"list.vorn", "out.csv"}, options_);
  std::string received;
  const bool closed = ReadFifoToItsEnd(dir_.File("out.csv"), std::chrono::seconds(60), &received);
  if (!closed) kill(tool.pid(), SIGKILL);
  const ToolRun run = tool.Finish();
  EXPECT_TRUE(closed) << "the FIFO was not written and closed within a minute";
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(received, kCsv);
  EXPECT_TRUE(IsFifo(dir_.File("out.csv")));
}

// A replace breaks hard links: the other name keeps the old bytes.
TEST_F(FileEdge, AReplaceBreaksHardLinks) {
  WriteBytes(dir_.File("out.csv"), "old");
  ASSERT_EQ(link(dir_.File("out.csv").c_str(), dir_.File("other-name.csv").c_str()), 0);
  ASSERT_EQ(Run({"list.vorn", "out.csv"}).status, 0);
  EXPECT_EQ(ReadBytes(dir_.File("out.csv")), kCsv);
  EXPECT_EQ(ReadBytes(dir_.File("other-name.csv")), "old");
}

// SIGINT, SIGTERM, SIGHUP and SIGQUIT while the new file is being written:
// the process removes it and ends by that signal; the old file stands.
TEST_F(FileEdge, ASignalDuringASaveLeavesNothingBehind) {
  std::string many = "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n";
  for (int i = 0; i < 200000; ++i) {
    many += "\"/videos/clip number " + std::to_string(i) + ".mp4\",2,Original,yes,50,Desktop,1.25\r\n";
  }
  WriteBytes(dir_.File("many.csv"), many);
  ASSERT_EQ(Run({"many.csv", "many.vorn"}).status, 0);
  WriteBytes(dir_.File("out.csv"), "old");
  const std::vector<std::string> before = Listing(dir_.path());
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    bool caught = false;
    for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
      RunningTool tool({"many.vorn", "out.csv"}, options_);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!tool.WritesNewFileIn(dir_.path()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      kill(tool.pid(), signal);
      const ToolRun run = tool.Finish();
      if (run.status == 0) {  // it finished first: try again
        WriteBytes(dir_.File("out.csv"), "old");
        continue;
      }
      caught = true;
      EXPECT_EQ(run.signal, signal);
      EXPECT_EQ(ReadBytes(dir_.File("out.csv")), "old");
      EXPECT_EQ(Listing(dir_.path()), before);
    }
    EXPECT_TRUE(caught) << "the export always finished before the signal";
  }
}

// A reader that closed its pipe ends the run with status 1 and no word, not
// by a signal, as other programs that write to a pipe end; any other write
// that fails says why (the tool's own messages: SourceSafety).
TEST_F(FileEdge, AClosedPipeEndsTheRunQuietly) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool closedPipe;  // otherwise standard output is the full device
    std::string err;
  };
  const Case cases[] = {
      {"export to -", {"list.vorn", "-"}, true, ""},
      {"export to /dev/stdout", {"list.vorn", "/dev/stdout"}, true, ""},
      {"help", {"--help"}, true, ""},
      {"export to a full device", {"list.vorn", "-"}, false, "trelmox: -: No space left on device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions options;
    options.stdoutClosedPipe = c.closedPipe;
    if (!c.closedPipe) options.stdoutPath = "/dev/full";
    const ToolRun run = Run(c.args, options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
}

// The file size limit ends the conversion with status 1, not by a signal,
// and the replaced file is kept.
TEST_F(FileEdge, TheFileSizeLimitIsAFailure) {
  WriteBytes(dir_.File("out.csv"), "old");
  RunOptions limited;
  limited.fileSizeLimit = 64;
  const ToolRun export_ = Run({"list.vorn", "out.csv"}, limited);
  EXPECT_EQ(export_.signal, 0);
  ExpectFailed(export_, "out.csv", "File too large");
  EXPECT_EQ(ReadBytes(dir_.File("out.csv")), "old");
  const ToolRun import_ = Run({"list.csv", "list.vorn"}, limited);
  ExpectFailed(import_, "list.vorn", "File too large");
  EXPECT_EQ(ReadBytes(dir_.File("list.vorn")), vorn_);
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"list.csv", "list.vorn", "out.csv"}));
}

// Standard output keeps each byte as it comes, whether the shell appends or
// empties: an entry that cannot be a line is found before the first byte,
// and the file holds what the shell left there. A replaced file is kept as
// it was.
TEST_F(FileEdge, AnExportThatFailsOnAnEntryWritesNothing) {
  SavePlaylist(dir_.File("lf.vorn"),
               {{.name = "/v/first.avi"}, {.name = "/v/two\nlines.avi"}, {.name = "/v/third.avi"}});
  const std::string reason = R"(entry 2 "/v/two\nlines.avi": the name holds a line feed)";
  struct Case {
    const char* what;
    std::string destination;
    bool toStandardOutput;
    bool appends;
    std::string left;
  };
  const Case cases[] = {
      {">> log", "-", true, true, "old line\n"},
      {">> log, log by name", "log", true, true, "old line\n"},
      {"> log", "/dev/stdout", true, false, ""},
      {"log replaced", "log", false, false, "old line\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir_.File("log"), "old line\n");
    RunOptions options;
    if (c.toStandardOutput) options.stdoutPath = dir_.File("log");
    options.stdoutAppends = c.appends;
    ExpectFailed(Run({"lf.vorn", c.destination}, options), c.destination, reason);
    EXPECT_EQ(ReadBytes(dir_.File("log")), c.left);
  }
}

bool BuiltWithAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

// Memory that runs out at start, at any point once the system has started
// the tool, fails the run with one line and status 1, never by an abort, and
// leaves the destination as it was. The limit on address space rises a page
// at a time from where the system cannot start the process at all (status
// 127 or a signal, before the tool's first instruction) to where the
// conversion succeeds.
TEST_F(FileEdge, MemoryThatRunsOutAtStartIsAFailure) {
  if (BuiltWithAddressSanitizer()) {
    GTEST_SKIP() << "the sanitizer's runtime reserves terabytes of address space: under a "
                    "limit of a few megabytes the tool never starts (the release build runs this)";
  }
#ifdef TRELMOX_TOOL_EMULATOR
  GTEST_SKIP() << "the limit would be the emulator's";
#endif
  if (std::getenv("TRELMOX_COMMAND") != nullptr) GTEST_SKIP() << "the limit would be the command's";
  struct Case {
    std::vector<std::string> args;
    std::string destination;
  };
  const Case cases[] = {{{"list.vorn", "out.csv"}, "out.csv"}, {{"list.csv", "out.vorn"}, "out.vorn"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    WriteBytes(dir_.File(c.destination), "old");
    constexpr long kPage = 4096;
    bool started = false;  // a run got as far as the tool's code
    int outOfMemory = 0;   // runs that said they ran out
    RunOptions limited;
    long limit = 256 * kPage;
    for (; limit < 16384 * kPage; limit += kPage) {
      limited.addressSpaceLimit = limit;
      const ToolRun run = Run(c.args, limited);
      if (run.status == 0) break;
      // The loader's failure or the kernel's, before the tool's code runs.
      if (run.status == 127 || run.signal == SIGSEGV) {
        ASSERT_FALSE(started) << limit << " bytes: " << run.err;
        continue;
      }
      started = true;
      ++outOfMemory;
      ASSERT_EQ(run.status, 1) << limit << " bytes: " << run.err;
      ASSERT_TRUE(run.err == "trelmox: out of memory\n" ||
                  run.err == "trelmox: " + c.args[0] + ": out of memory\n" ||
                  run.err == "trelmox: " + c.destination + ": out of memory\n")
          << limit << " bytes: " << run.err;
      ASSERT_EQ(ReadBytes(dir_.File(c.destination)), "old") << limit << " bytes";
    }
    EXPECT_LT(limit, 16384 * kPage) << "the conversion never succeeded";
    EXPECT_GT(outOfMemory, 0) << "no limit let the tool start and then ran out";
  }
}

// Ownership and permissions of a replaced file are kept: root saving a
// user's private playlist leaves it the user's.
TEST_F(FileEdge, RootKeepsTheOwnerOfAReplacedFile) {
  if (!IsRoot()) GTEST_SKIP() << "giving a file to another user needs root";
  WriteBytes(dir_.File("theirs.vorn"), "old");
  ASSERT_EQ(chown(dir_.File("theirs.vorn").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(dir_.File("theirs.vorn").c_str(), 0640), 0);
  ASSERT_EQ(Run({"list.csv", "theirs.vorn"}).status, 0);
  struct stat info {};
  ASSERT_EQ(stat(dir_.File("theirs.vorn").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNobody);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadBytes(dir_.File("theirs.vorn")), vorn_);
}

// An ordinary user saving another user's group-writable playlist: the system
// refuses to give the new file the old owner, and the save goes on with the
// old group and permission bits, the file now the user's.
TEST_F(FileEdge, AnOrdinaryUserSavingAnotherUsersFileKeepsGroupAndMode) {
  if (!IsRoot()) GTEST_SKIP() << "a file of another user needs root to set up";
  constexpr uid_t kDaemon = 1;
  ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir_.File("list.csv").c_str(), 0644), 0);
  WriteBytes(dir_.File("shared.vorn"), "old");
  ASSERT_EQ(chown(dir_.File("shared.vorn").c_str(), kDaemon, kNobody), 0);
  ASSERT_EQ(chmod(dir_.File("shared.vorn").c_str(), 0664), 0);
  RunOptions asNobody;
  asNobody.unprivileged = true;
  const ToolRun run = Run({"list.csv", "shared.vorn"}, asNobody);
  EXPECT_EQ(run.status, 0) << run.err;
  struct stat info {};
  ASSERT_EQ(stat(dir_.File("shared.vorn").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNobody);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
  EXPECT_EQ(ReadBytes(dir_.File("shared.vorn")), vorn_);
}

// Folders: one the user may write but not list takes an import; a writable
// file in a folder the user may not write is refused, never rewritten in
// place. As root these run as "nobody", for whom permissions count.
TEST_F(FileEdge, FolderPermissions) {
  const bool asNobody = IsRoot();
  RunOptions options;
  options.unprivileged = asNobody;
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir_.File("list.csv").c_str(), 0644), 0);
  ASSERT_EQ(chmod(dir_.File("list.vorn").c_str(), 0644), 0);

  const std::string unlisted = dir_.File("unlisted");
  ASSERT_TRUE(std::filesystem::create_directory(unlisted));
  const std::string locked = dir_.File("locked");
  ASSERT_TRUE(std::filesystem::create_directory(locked));
  WriteBytes(locked + "/out.csv", "old");
  WriteBytes(locked + "/list.vorn", "old");
  for (const std::string& file : {locked + "/out.csv", locked + "/list.vorn"}) {
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
  }
  if (asNobody) {
    ASSERT_EQ(chown(unlisted.c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(chmod(unlisted.c_str(), 0300), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);

  const ToolRun imported = Run({"list.csv", "unlisted/new.vorn"}, options);
  EXPECT_EQ(imported.status, 0) << imported.err;
  ASSERT_EQ(chmod(unlisted.c_str(), 0700), 0);
  EXPECT_EQ(ReadBytes(unlisted + "/new.vorn"), vorn_);

  ExpectFailed(Run({"list.vorn", "locked/out.csv"}, options), "locked/out.csv", "Permission denied");
  ExpectFailed(Run({"list.csv", "locked/list.vorn"}, options), "locked/list.vorn",
                "Permission denied");
  ASSERT_EQ(chmod(locked.c_str(), 0755), 0);
  EXPECT_EQ(ReadBytes(locked + "/out.csv"), "old");
  EXPECT_EQ(ReadBytes(locked + "/list.vorn"), "old");
  EXPECT_EQ(Listing(locked), (std::vector<std::string>{"list.vorn", "out.csv"}));
}

// Makes folders of 200-character names inside `base` until the path from
// `base` is longer than `length`; returns that relative path.
std::string MakeDeepFolder(const std::string& base, std::size_t length) {
  std::string relative;
  int folder = open(base.c_str(), O_PATH | O_DIRECTORY);
  for (int i = 0; relative.size() <= length; ++i) {
    const std::string name = std::to_string(i) + std::string(200, 'd');
    EXPECT_EQ(mkdirat(folder, name.c_str(), 0755), 0);
    const int next = openat(folder, name.c_str(), O_PATH | O_DIRECTORY);
    close(folder);
    folder = next;
    relative += (relative.empty() ? "" : "/") + name;
  }
  close(folder);
  return relative;
}

// Paths longer than the system's limit (4,096 bytes) work: the tool opens
// them a folder at a time.
TEST_F(FileEdge, PathsLongerThanTheSystemLimitWork) {
  const std::string deep = MakeDeepFolder(dir_.path(), 5000);
  ASSERT_GT(deep.size(), 4096u);
  ASSERT_EQ(Run({"list.csv", deep + "/list.vorn"}).status, 0);
  ASSERT_EQ(Run({deep + "/list.vorn", deep + "/list.csv"}).status, 0);
  const ToolRun back = Run({deep + "/list.csv", "back.vorn"});
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(ReadBytes(dir_.File("back.vorn")), vorn_);
  // A missing folder on the way fails with the system's words; the line
  // shows the path's beginning and its end, not all of its 5,000 bytes.
  const std::string missingPath = deep + "/missing/list.vorn";
  const ToolRun missing = Run({"list.csv", missingPath});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(IsOneFailureLine(missing.err)) << missing.err;
  EXPECT_EQ(missing.err.rfind("trelmox: " + missingPath.substr(0, 100), 0), 0u) << missing.err;
  const std::string end = "/missing/list.vorn: No such file or directory\n";
  EXPECT_TRUE(missing.err.ends_with(end)) << missing.err;
  EXPECT_LT(missing.err.size(), 300u);
}

}  // namespace
}  // namespace trelmox::testing
