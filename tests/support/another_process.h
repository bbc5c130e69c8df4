#pragma once
// What another program would meet: holds keep other processes out, and a
// test asks how an open fares in a process other than the one holding, or
// holds a file as another program would while it tries the file itself.

#include <functional>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "support/wide_path.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace trelmox::testing {

// The result of `attempt` as another process would get it. POSIX: run in a
// child, since a process's record locks never keep that process itself
// out; whatever the child opens closes when it ends. Windows: run here,
// since share modes keep every other open out, this process's own too.
inline bool InAnotherProcess(const std::function<bool()>& attempt) {
#ifdef _WIN32
  return attempt();
#else
  const pid_t child = fork();
  if (child == 0) _exit(attempt() ? 0 : 1);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

// The existing file `path` held, for the object's life, as the tool's
// reader or writer holds it, by a program that is not this one (so that
// this process does not count it among the files it reads): POSIX: a child
// with the record lock; Windows: a handle with the share mode, taken without
// the tool's code. The file's bytes are left as they are.
class HeldByAnotherProgram {
 public:
  HeldByAnotherProgram(const std::string& path, bool writing) {
#ifdef _WIN32
    handle_ = CreateFileW(Wide(path).c_str(), writing ? GENERIC_WRITE : GENERIC_READ,
                          writing ? 0 : FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    held_ = handle_ != INVALID_HANDLE_VALUE;
#else
    int ready[2];
    if (pipe(ready) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      const int fd = open(path.c_str(), writing ? O_RDWR : O_RDONLY);
      struct flock whole {};
      whole.l_type = writing ? F_WRLCK : F_RDLCK;
      whole.l_whence = SEEK_SET;
      const char answer = fd >= 0 && fcntl(fd, F_SETLK, &whole) == 0 ? 'y' : 'n';
      if (write(ready[1], &answer, 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    char answer = 0;
    held_ = child_ > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
    close(ready[1]);
#endif
  }
  ~HeldByAnotherProgram() { Release(); }
  HeldByAnotherProgram(const HeldByAnotherProgram&) = delete;
  HeldByAnotherProgram& operator=(const HeldByAnotherProgram&) = delete;

  bool held() const { return held_; }
  void Release() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
#else
    if (child_ <= 0) return;
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
    child_ = -1;
#endif
  }

 private:
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  pid_t child_ = -1;
#endif
  bool held_ = false;
};

}  // namespace trelmox::testing
