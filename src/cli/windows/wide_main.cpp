// The Windows entry: the command line in UTF-16, as typed, so that a name
// the ANSI code page cannot hold ("動画.csv") reaches the conversion whole.
// Each argument becomes path text (platform/codepage.h).

#include <string>
#include <vector>

#include "cli/tool.h"
#include "platform/codepage.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments(static_cast<std::size_t>(argc));
  std::vector<const char*> pointers;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    trelmox::platform::WideToPath(argv[i], &arguments[i]);
    pointers.push_back(arguments[i].c_str());
  }
  pointers.push_back(nullptr);
  return trelmox::RunTool(argc, pointers.data());
}
