// trelmox <srcfile> <destfile>: converts a ".vorn" playlist to a text playlist
// or back. Exit status 0 on success, 1 otherwise. trelmox --help and trelmox
// --version answer alone.
//
// The POSIX entry: the arguments are the system's bytes, path text as they
// are. (Windows enters through windows/wide_main.cpp.)

#include "cli/tool.h"

int main(int argc, char** argv) { return trelmox::RunTool(argc, argv); }
