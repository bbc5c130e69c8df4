#pragma once
// Runs the built tool as a separate process, as a person would from a shell:
// in a given folder, with given arguments, its output captured.
//
// The command comes from the environment variable TRELMOX_COMMAND when it is
// set (words separated by blanks, e.g. "wine /path/trelmox.exe"), otherwise it
// is the executable this build made, started by the emulator (qemu-user) that
// runs a cross build's tests.

#include <string>
#include <utility>
#include <vector>

namespace trelmox::testing {

struct ToolRun {
  int status = -1;  // exit status; -1 when the process did not exit normally
  int signal = 0;   // the signal that ended the process, 0 when it exited
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
};

struct RunOptions {
  std::string folder;      // working folder of the process
  std::string stdinPath;   // file given as standard input; /dev/null when empty
  bool unprivileged = false;  // when running as root, run as "nobody" instead
  // Standard output to this file instead of the captured pipe, opened as a
  // shell's ">>" (appending) or ">" (emptied) would.
  std::string stdoutPath;
  bool stdoutAppends = false;
  bool stdoutClosedPipe = false;  // standard output a pipe nobody reads
  long fileSizeLimit = -1;        // bytes, as "ulimit -f" sets; -1 for none
  long addressSpaceLimit = -1;    // bytes, as "ulimit -v" sets; -1 for none (POSIX)
  // Descriptors closed when the process starts, as a shell's "<&-", ">&-"
  // and "3>&-" leave them (POSIX).
  std::vector<int> closedDescriptors;
  // The command, in words separated by blanks, instead of TRELMOX_COMMAND's.
  std::string command;
  // Variables set in the process's environment, over those it inherits.
  std::vector<std::pair<std::string, std::string>> environment;
};

ToolRun RunTool(const std::vector<std::string>& args, const RunOptions& options);

// A run of the tool that goes on while the test does something else.
class RunningTool {
 public:
  RunningTool(const std::vector<std::string>& args, const RunOptions& options);
  ~RunningTool();  // waits for the process if Finish was not called
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;

  int pid() const { return pid_; }
  // Stops the process (SIGSTOP) while it holds `path`: open with its lock or
  // share mode taken, or, for the Windows build, while it writes the new file
  // that replaces `path`. A file the process `replaces` counts as held on
  // Windows only while that new file is open, and one it reads once it has
  // read from it: a brief open of the file that only looks at it is no hold.
  // False, and the process running on, when it let go of the file or ended
  // first, or did not take it within a few seconds.
  bool PauseHolding(const std::string& path, bool replaces = false);
  void Resume();  // SIGCONT
  // Waits for the process to end and returns its status and output.
  ToolRun Finish();
  // True once the process has a file open in `folder` that has no name, or
  // a temporary name: a replacement under way.
  bool WritesNewFileIn(const std::string& folder) const;

 private:
  bool Holds(const std::string& path, bool replaces) const;

  int pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  bool finished_ = false;
};

// True when this system shows which file a process holds: always under Wine
// (an open file is held), and on Linux when the kernel lists a process's
// record locks in /proc/<pid>/fdinfo.
bool CanSeeHolds();

// True when the tool under test is the Windows build (TRELMOX_TARGET=windows).
bool TestingWindowsBuild();

// A message line as the tool prints it: the Windows console's text mode ends
// it with CR LF.
std::string ConsoleLines(std::string text);

// True when `err` is exactly one failure line, "trelmox: <path>: <reason>",
// as the tool prints it on standard error.
bool IsOneFailureLine(const std::string& err);

}  // namespace trelmox::testing
