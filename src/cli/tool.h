#pragma once
// The whole run of the tool, between the system's entry and its exit status.

namespace trelmox {

// Runs the command line `argv` (path text, platform/codepage.h) and writes
// what it says: the console messages on standard output, the failure and
// warning lines on standard error. Returns the exit status.
int RunTool(int argc, const char* const* argv);

}  // namespace trelmox
