// trelmox <srcfile> <destfile>: converts a ".vorn" playlist to a text playlist
// or back. Exit status 0 on success, 1 otherwise. trelmox --help and trelmox
// --version answer alone.

#include <cstdio>
#include <string>

#include "cli/command_line.h"
#include "platform/new_file.h"
#include "playlist/vorn_store.h"

int main(int argc, char** argv) {
  trelmox::platform::InstallSignalHandling();
  trelmox::RegisterVornStore();
  std::string console;
  std::string errors;
  const int status = trelmox::RunCommandLine(argc, argv, &console, &errors);
  if (!console.empty()) {
    std::fwrite(console.data(), 1, console.size(), stdout);
    std::fflush(stdout);
  }
  if (!errors.empty()) std::fwrite(errors.data(), 1, errors.size(), stderr);
  return status;
}
