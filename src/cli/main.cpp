// trelmox <srcfile> <destfile>: converts a ".vorn" playlist to a text playlist
// or back. Exit status 0 on success, 1 otherwise. trelmox --help and trelmox
// --version answer alone.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/command_line.h"
#include "platform/new_file.h"
#include "platform/os/files.h"
#include "playlist/vorn_store.h"

namespace {

// Writes the messages meant for standard output and closes it, so that a
// full disk or a closed pipe shows. False, with errno set, when either
// fails.
bool WriteStandardOutput(const std::string& text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  const bool closed = std::fclose(stdout) == 0;
  if (written && flushed) return closed;
  errno = error;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened: a source must never take the number of a
  // closed standard stream and be written as one.
  if (!trelmox::platform::os::OpenClosedStandardDescriptors()) return 1;
  trelmox::platform::InstallSignalHandling();
  trelmox::RegisterVornStore();
  std::string console;
  std::string errors;
  int status = trelmox::RunCommandLine(argc, argv, &console, &errors);
  if (!console.empty() && !WriteStandardOutput(console)) {
    const int error = errno != 0 ? errno : EIO;
    errors.append("trelmox: write error: ").append(std::strerror(error)).append("\n");
    status = 1;
  }
  if (!errors.empty()) std::fwrite(errors.data(), 1, errors.size(), stderr);
  return status;
}
