// trelmox <srcfile> <destfile>: converts a ".vorn" playlist to a text playlist
// or back. Exit status 0 on success, 1 otherwise. trelmox --help and trelmox
// --version answer alone.
//
// The POSIX entry: the arguments are the system's bytes, path text as they
// are, and our store is a class of the program itself. (Windows enters
// through windows/wide_main.cpp, and creates the store from its DLL.)

#include "cli/tool.h"
#include "playlist/vorn_store.h"

int main(int argc, char** argv) {
  trelmox::RegisterVornStore();
  return trelmox::RunTool(argc, argv);
}
