#pragma once
// What another program would meet: holds keep other processes out, and a
// test asks how an open fares in a process other than the one holding.

#include <functional>

#ifndef _WIN32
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

}  // namespace trelmox::testing
