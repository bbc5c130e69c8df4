#include "cli/tool.h"

#include <string>

#include "cli/command_line.h"
#include "platform/console.h"
#include "platform/new_file.h"
#include "playlist/vorn_store.h"

namespace trelmox {

int RunTool(int argc, const char* const* argv) {
  platform::InstallSignalHandling();
  RegisterVornStore();
  std::string console;
  std::string errors;
  const int status = RunCommandLine(argc, argv, &console, &errors);
  platform::Failure ignored;
  if (!console.empty()) {
    platform::WriteToStandardStream(platform::StandardStream::kOutput, console, &ignored);
  }
  if (!errors.empty()) {
    platform::WriteToStandardStream(platform::StandardStream::kError, errors, &ignored);
  }
  return status;
}

}  // namespace trelmox
