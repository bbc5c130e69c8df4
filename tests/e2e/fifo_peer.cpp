#include "e2e/fifo_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <thread>

namespace trelmox::testing {

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A reader that went away makes a write fail with EPIPE here rather than end
// the test program by SIGPIPE: the signal is blocked for this thread and a
// pending one is taken before the mask is restored.
class QuietBrokenPipe {
 public:
  QuietBrokenPipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~QuietBrokenPipe() {
    const timespec now{};
    while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  QuietBrokenPipe(const QuietBrokenPipe&) = delete;
  QuietBrokenPipe& operator=(const QuietBrokenPipe&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t previous_{};
};

}  // namespace

bool ReadFifoToItsEnd(const std::string& path, std::chrono::seconds limit, std::string* bytes) {
  // Opened without waiting for a writer; until one has come, poll reports
  // nothing, so a read that gives 0 bytes means the writer closed its end.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const Clock::time_point deadline = Clock::now() + limit;
  bool ended = false;
  char buffer[65536];
  for (;;) {
    pollfd wait{fd, POLLIN, 0};
    const int ready = poll(&wait, 1, MillisecondsUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes->append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      ended = true;
      break;
    } else if (errno != EAGAIN && errno != EINTR) {
      break;
    }
  }
  close(fd);
  return ended;
}

bool WriteFifoInBursts(const std::string& path, const std::vector<std::string>& bursts,
                       std::chrono::milliseconds pause, std::chrono::seconds limit) {
  // Without waiting, opening for writing fails with ENXIO until a reader
  // has the FIFO open (or is waiting in its own open).
  const Clock::time_point deadline = Clock::now() + limit;
  int fd = -1;
  while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
    if (errno != ENXIO || Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const int flags = fcntl(fd, F_GETFL);
  bool written = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
  {
    QuietBrokenPipe quiet;
    for (std::size_t i = 0; written && i < bursts.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(pause);
      written = WriteAll(fd, bursts[i]);
    }
  }
  close(fd);
  return written;
}

}  // namespace trelmox::testing
