#!/bin/sh
# Installs the build into a fresh prefix and uses the tool and its manual page
# from there, as a person who installed it would.
set -eu
cmake_command=$1
build_dir=$2
checks=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake_command" --install "$build_dir" --prefix "$prefix" >/dev/null

# The installed tool runs a real conversion.
cd "$prefix"
printf 'File,Loops,Size,Bounce,Volume %%,Style,Speed,\r\n"a b.avi",2,Original,yes,50,Desktop,1.50\r\n' > in.csv
"$prefix/bin/trelmox" in.csv list.vorn
"$prefix/bin/trelmox" list.vorn out.csv
cmp in.csv out.csv

# The manual page is where man looks for it, compressed, and renders without
# a warning.
page="$prefix/share/man/man1/trelmox.1.gz"
test -f "$page"
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  printf 'man page warnings:\n%s\n' "$warnings" >&2
  exit 1
fi
MANWIDTH=80 man -l "$page" | grep -q 'EXIT STATUS'

# The licence is installed with the documentation, in Debian's
# machine-readable copyright format.
grep -qx 'License: Expat' "$prefix/share/doc/trelmox/copyright"

# The user's page is installed with every page it links, and every link
# between them resolves where they are installed.
"$checks/check_doc_links.sh" "$prefix/share/doc/trelmox" >/dev/null
