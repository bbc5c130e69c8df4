#pragma once
// What the Windows files of the platform layer share beyond os_files.h.

#include <cstdint>

namespace trelmox::platform::os {

// True when another conversion holds the open file `file` (a system handle)
// while it replaces it. The replace takes its hold by the file's identity, not
// by keeping the file open, so a reader asks for the hold by name.
bool HeldForReplacing(std::intptr_t file);

}  // namespace trelmox::platform::os
