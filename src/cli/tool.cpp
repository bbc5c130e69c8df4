#include "cli/tool.h"

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/memory_reserve.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/new_file.h"
#include "platform/os/files.h"

namespace trelmox {
namespace {

// The line is a constant: POSIX writes it without allocating; Windows
// converts it first, and with no memory even for that the status alone says it.
int SayOutOfMemory() {
  try {
    platform::Failure ignored;
    platform::WriteToStandardStream(platform::StandardStream::kError,
                                    std::string_view("trelmox: out of memory\n"), &ignored);
  } catch (const std::bad_alloc&) {
  }
  return 1;
}

// Everything the tool does once its standard descriptors are open; any
// allocation in it may throw std::bad_alloc.
int RunCommandLineAndSpeak(int argc, const char* const* argv) {
  platform::RemoveNewFilesOnInterrupt();
  std::string console;
  std::string errors;
  int status = RunCommandLine(argc, argv, &console, &errors);
  platform::Failure failure;
  const bool said = console.empty() || platform::WriteToStandardStream(
                                           platform::StandardStream::kOutput, console, &failure);
  if (!said || !platform::CloseStandardOutput(&failure)) {
    // What the tool cannot say where it was asked fails the run; a reader
    // that closed its pipe needs no explaining.
    if (platform::KindOf(failure) != platform::FailureKind::kClosedPipe) {
      errors.append("trelmox: write error: ").append(platform::Describe(failure)).append("\n");
    }
    status = 1;
  }
  platform::Failure ignored;
  if (!errors.empty()) {
    platform::WriteToStandardStream(platform::StandardStream::kError, errors, &ignored);
  }
  return status;
}

// Runs `run`, which may throw std::bad_alloc, where running out of memory
// fails the run with one line and status 1 instead of aborting it.
template <typename Run>
int RunGuarded(Run run) {
  // Before any file is opened: a source must never take the number of a
  // closed standard stream and then be written as that stream.
  if (!platform::os::OpenClosedStandardDescriptors()) return 1;
  const MemoryReserve reserve;
  if (!reserve.Taken()) return SayOutOfMemory();
  try {
    return run();
  } catch (const std::bad_alloc&) {
    // Memory ran out outside a conversion (which says so of its own file).
    return SayOutOfMemory();
  }
}

}  // namespace

int RunTool(int argc, const char* const* argv) {
  return RunGuarded([&] { return RunCommandLineAndSpeak(argc, argv); });
}

int RunTool(int argc, const WideChar* const* argv) {
  return RunGuarded([&] {
    std::vector<std::string> arguments(static_cast<std::size_t>(argc));
    std::vector<const char*> pointers(arguments.size() + 1, nullptr);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      platform::WideToPath(argv[i], &arguments[i]);
      pointers[i] = arguments[i].c_str();
    }
    return RunCommandLineAndSpeak(argc, pointers.data());
  });
}

}  // namespace trelmox
