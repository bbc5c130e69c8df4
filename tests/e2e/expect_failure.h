#pragma once
// Checks a run of the tool that must fail: status 1, nothing on standard
// output, and standard error exactly one line, "trelmox: <path>: <reason>".

#include <string>
#include <utility>

#include "e2e/run_tool.h"

namespace trelmox::testing {

// The reason a failure line gives. The tool's own words read the same on
// every system; the system's words differ: strerror's on POSIX, FormatMessage's
// on Windows.
struct Reason {
  Reason(const char* everywhere) : posix(everywhere), windows(everywhere) {}  // NOLINT
  Reason(const std::string& everywhere) : posix(everywhere), windows(everywhere) {}  // NOLINT
  Reason(std::string posixWords, std::string windowsWords)
      : posix(std::move(posixWords)), windows(std::move(windowsWords)) {}

  // The words of the build under test.
  const std::string& Words() const { return TestingWindowsBuild() ? windows : posix; }

  std::string posix;
  std::string windows;
};

// The system's words for the failures most cases meet. Under Wine they are
// Wine's FormatMessage texts ("File not found"), where Windows itself says
// "The system cannot find the file specified".
inline const Reason kMissingFile{"No such file or directory", "File not found"};
inline const Reason kMissingFolder{"No such file or directory", "Path not found"};
// A folder as a source: the system refuses to read it on POSIX, the tool
// refuses to open it on Windows.
inline const Reason kSourceIsAFolder{"Is a directory", "is a folder"};

// The whole of standard error for a failure at `path` for `reason`.
std::string FailureLine(const std::string& path, const Reason& reason);

// Expects `run` to have failed at `path` for `reason` and printed nothing else.
void ExpectFailed(const ToolRun& run, const std::string& path, const Reason& reason);

}  // namespace trelmox::testing
