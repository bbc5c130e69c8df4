// The standard streams of POSIX take bytes: a terminal shows the names in
// the encoding they were given in.

#include "platform/console.h"

#include <cerrno>
#include <cstdio>

namespace trelmox::platform {

bool ConsoleSinkFor(File*, std::unique_ptr<ByteSink>*) { return false; }

bool WriteToStandardStream(StandardStream stream, std::string_view text, Failure* failure) {
  std::FILE* const file = stream == StandardStream::kOutput ? stdout : stderr;
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fflush(file) == 0 && written) return true;
  return FailAs(StreamFailure(errno), failure);
}

bool CloseStandardOutput(Failure* failure) {
  errno = 0;
  if (std::fclose(stdout) == 0) return true;
  return FailAs(StreamFailure(errno), failure);
}

}  // namespace trelmox::platform
