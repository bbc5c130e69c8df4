#pragma once
// The system calls the Windows console writer (console.h) makes: tests
// replace them to see which way a text goes.

#include <string_view>

#include "platform/console.h"
#include "platform/failure.h"
#include "platform/os/files.h"
#include "platform/wide_char.h"

namespace trelmox::platform {

struct ConsoleCalls {
  // True when `handle` is a console window rather than a file or a pipe.
  bool (*isConsole)(os::Handle handle);
  // Writes all of `text` to the console `console`.
  bool (*writeCharacters)(os::Handle console, WideStringView text, Failure* failure);
  // Writes all of `bytes` to the redirected `stream` in the runtime's text
  // mode (each line feed as CR LF) and flushes it.
  bool (*writeBytes)(StandardStream stream, std::string_view bytes, Failure* failure);
};

// The calls the writer makes; the system's own until a test replaces them.
ConsoleCalls& ConsoleSystemCalls();

}  // namespace trelmox::platform
