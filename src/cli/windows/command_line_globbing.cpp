// The runtime's start-up hands wmain the arguments exactly as typed: no
// expansion of "*" or "?" into file names, whichever default the toolchain
// was built with. A source name with a wildcard is a name like any other.

extern "C" {
int _dowildcard = 0;
}
