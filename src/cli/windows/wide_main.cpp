// The Windows entry: the command line in UTF-16, as typed, so that a name
// the ANSI code page cannot hold ("動画.csv") reaches the conversion whole.

#include "cli/tool.h"

int wmain(int argc, wchar_t** argv) { return trelmox::RunTool(argc, argv); }
