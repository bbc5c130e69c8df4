#include "e2e/run_tool.h"

#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace trelmox::testing {

namespace {

std::vector<std::string> ToolCommand(const std::string& instead) {
  std::vector<std::string> words;
  const char* command = instead.empty() ? std::getenv("TRELMOX_COMMAND") : instead.c_str();
  if (command && *command) {
    std::istringstream in(command);
    for (std::string word; in >> word;) words.push_back(word);
  } else {
#ifdef TRELMOX_TOOL_EMULATOR
    // A cross build's tool is started by the emulator that runs this test.
    std::istringstream emulator(TRELMOX_TOOL_EMULATOR);
    for (std::string word; emulator >> word;) words.push_back(word);
#endif
    words.emplace_back(TRELMOX_TOOL_PATH);
  }
  return words;
}

// Reads both pipes to their ends without letting either fill up.
void Drain(int outFd, int errFd, std::string* out, std::string* err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {out, err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      ADD_FAILURE() << "poll: " << std::strerror(errno);
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

[[noreturn]] void ExecInChild(const std::vector<std::string>& argv, const RunOptions& options,
                              int outFd, int errFd) {
  const int in = open(options.stdinPath.empty() ? "/dev/null" : options.stdinPath.c_str(),
                      O_RDONLY);
  if (in < 0 || dup2(in, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0) _exit(127);
  if (!options.stdoutPath.empty()) {
    const int out = open(options.stdoutPath.c_str(),
                         O_WRONLY | O_CREAT | (options.stdoutAppends ? O_APPEND : O_TRUNC), 0644);
    if (out < 0 || dup2(out, 1) < 0) _exit(127);
  }
  if (options.stdoutClosedPipe) {
    int closed[2];
    if (pipe(closed) != 0 || dup2(closed[1], 1) < 0) _exit(127);
    close(closed[0]);
  }
  if (options.fileSizeLimit >= 0) {
    const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                       static_cast<rlim_t>(options.fileSizeLimit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
  }
  if (!options.folder.empty() && chdir(options.folder.c_str()) != 0) _exit(127);
  if (options.unprivileged && geteuid() == 0) {
    constexpr uid_t kNobody = 65534;
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(127);
  }
  for (const auto& [name, value] : options.environment) {
    if (setenv(name.c_str(), value.c_str(), 1) != 0) _exit(127);
  }
  for (const int fd : options.closedDescriptors) close(fd);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Last: this process has nothing left to allocate.
  if (options.addressSpaceLimit >= 0) {
    const rlimit limit{static_cast<rlim_t>(options.addressSpaceLimit),
                       static_cast<rlim_t>(options.addressSpaceLimit)};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
  }
  execvp(args[0], args.data());
  _exit(127);
}

}  // namespace

RunningTool::RunningTool(const std::vector<std::string>& args, const RunOptions& options) {
  std::vector<std::string> argv = ToolCommand(options.command);
  argv.insert(argv.end(), args.begin(), args.end());
  int outPipe[2];
  int errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  pid_ = fork();
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return;
  }
  if (pid_ == 0) ExecInChild(argv, options, outPipe[1], errPipe[1]);
  close(outPipe[1]);
  close(errPipe[1]);
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
}

RunningTool::~RunningTool() {
  if (pid_ > 0 && !finished_) {
    Resume();
    Finish();
  }
}

bool RunningTool::Holds(const std::string& path, bool replaces) const {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
  const std::string proc = "/proc/" + std::to_string(pid_);
  // The Windows build holds a file it replaces by a name of the system made
  // from the file's identity, taken before its new file is created beside it
  // and kept until the new file has replaced it: while that new file is open,
  // the file is held.
  const std::string newFile = target.string() + ".trelmox-tmp-";
  for (const auto& fd : std::filesystem::directory_iterator(proc + "/fd", error)) {
    const std::filesystem::path open = std::filesystem::read_symlink(fd.path(), error);
    if (TestingWindowsBuild() && open.string().rfind(newFile, 0) == 0) return true;
    if (open != target || (TestingWindowsBuild() && replaces)) continue;
    // On Windows the share mode is granted before the file is open at all,
    // but Wine also shows the brief opens that only ask about a file, which
    // hold nothing: the handle a run reads through is the one whose position
    // has moved, since reading moves it and asking never reads. On POSIX the
    // lock is taken just after the open, and the kernel lists it among the
    // descriptor's details.
    std::ifstream details(proc + "/fdinfo/" + fd.path().filename().string());
    for (std::string line; std::getline(details, line);) {
      if (TestingWindowsBuild() && line.rfind("pos:", 0) == 0) {
        if (std::stoll(line.substr(4)) > 0) return true;
      }
      if (line.rfind("lock:", 0) == 0) return true;
    }
  }
  return false;
}

bool RunningTool::PauseHolding(const std::string& path, bool replaces) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid_) {
      return false;  // it ended
    }
    if (Holds(path, replaces)) {
      // The process may let go between the look and the stop: look again
      // once it has stopped.
      kill(pid_, SIGSTOP);
      info = {};
      waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WEXITED | WNOWAIT);
      if (info.si_code == CLD_STOPPED && Holds(path, replaces)) return true;
      Resume();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return false;
}

void RunningTool::Resume() { kill(pid_, SIGCONT); }

ToolRun RunningTool::Finish() {
  ToolRun run;
  finished_ = true;
  if (pid_ <= 0) return run;
  Drain(outFd_, errFd_, &run.out, &run.err);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      return run;
    }
  }
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

bool RunningTool::WritesNewFileIn(const std::string& folder) const {
  std::error_code error;
  const std::string proc = "/proc/" + std::to_string(pid_);
  for (const auto& fd : std::filesystem::directory_iterator(proc + "/fd", error)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    if (target.rfind(folder + "/", 0) != 0) continue;
    // An unnamed file shows as "<folder>/#<inode> (deleted)".
    if (target.find(".trelmox-tmp-") != std::string::npos ||
        target.find("/#") != std::string::npos) {
      return true;
    }
  }
  return false;
}

ToolRun RunTool(const std::vector<std::string>& args, const RunOptions& options) {
  return RunningTool(args, options).Finish();
}

bool CanSeeHolds() {
  if (TestingWindowsBuild()) return true;
  char path[] = "/tmp/trelmox-lock-probe-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return false;
  unlink(path);
  bool listed = false;
  struct flock region {};
  region.l_type = F_RDLCK;
  region.l_whence = SEEK_SET;
  if (fcntl(fd, F_SETLK, &region) == 0) {
    std::ifstream details("/proc/self/fdinfo/" + std::to_string(fd));
    for (std::string line; std::getline(details, line);) {
      if (line.rfind("lock:", 0) == 0) listed = true;
    }
  }
  close(fd);
  return listed;
}

bool IsOneFailureLine(const std::string& err) {
  const std::string end = ConsoleLines("\n");
  const std::size_t firstEnd = err.find(end);
  return err.rfind("trelmox: ", 0) == 0 && firstEnd != std::string::npos &&
         firstEnd + end.size() == err.size() && err.find(": ", 9) < firstEnd;
}

std::string ConsoleLines(std::string text) {
  if (!TestingWindowsBuild()) return text;
  std::string lines;
  for (char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return lines;
}

bool TestingWindowsBuild() {
  const char* target = std::getenv("TRELMOX_TARGET");
  return target != nullptr && std::strcmp(target, "windows") == 0;
}

}  // namespace trelmox::testing
