#pragma once
// The whole run of the tool, between the system's entry and its exit status.

#include "platform/wide_char.h"

namespace trelmox {

// Runs the command line `argv` (path text, platform/codepage.h) and writes
// what it says: the console messages on standard output, the failure and
// warning lines on standard error. Returns the exit status.
int RunTool(int argc, const char* const* argv);

// RunTool for a command line in UTF-16, as Windows hands it over: each
// argument becomes path text where running out of memory fails the run as
// it does anywhere else.
int RunTool(int argc, const WideChar* const* argv);

}  // namespace trelmox
