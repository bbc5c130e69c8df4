#include "cli/tool.h"

#include <string>

#include "cli/command_line.h"
#include "platform/console.h"
#include "platform/new_file.h"
#include "platform/os/files.h"

namespace trelmox {

int RunTool(int argc, const char* const* argv) {
  // Before any file is opened: a source must never take the number of a
  // closed standard stream and then be written as that stream.
  if (!platform::os::OpenClosedStandardDescriptors()) return 1;
  platform::RemoveNewFilesOnInterrupt();
  std::string console;
  std::string errors;
  int status = RunCommandLine(argc, argv, &console, &errors);
  platform::Failure failure;
  const bool said = console.empty() ||
                    platform::WriteToStandardStream(platform::StandardStream::kOutput, console, &failure);
  if (!said || !platform::CloseStandardOutput(&failure)) {
    // What the tool cannot say where it was asked fails the run.
    errors.append("trelmox: write error: ").append(platform::Describe(failure)).append("\n");
    status = 1;
  }
  platform::Failure ignored;
  if (!errors.empty()) {
    platform::WriteToStandardStream(platform::StandardStream::kError, errors, &ignored);
  }
  return status;
}

}  // namespace trelmox
