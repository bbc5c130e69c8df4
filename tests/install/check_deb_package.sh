#!/bin/sh
# Checks the Debian package with lintian (no error, no warning), installs it
# with dpkg, uses the installed tool and manual page as a person who installed
# the package would, follows the links of its pages, reads its licence, then
# removes the package and checks that it left nothing behind. Needs root (or
# sudo); meant for a CI machine, where no other trelmox package is installed.
#   tests/install/check_deb_package.sh <trelmox_*.deb> <example.csv>
set -eu
deb=$1
example=$2
checks=$(cd "$(dirname "$0")" && pwd)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if dpkg-query -W -f='${Status}' trelmox 2>/dev/null | grep -q "install ok installed"; then
  echo "check_deb_package: a trelmox package is installed already; remove it first" >&2
  exit 1
fi
# Debian's own checks of the package: errors and warnings fail it; the
# informational tags are printed.
lintian --fail-on error,warning --info "$deb"

$sudo dpkg -i "$deb"
files=$(dpkg -L trelmox)

# The installed tool, found on the PATH, converts the example both ways and
# gives it back byte for byte.
tool=$(command -v trelmox)
[ "$tool" = /usr/bin/trelmox ] || { echo "check_deb_package: trelmox is $tool, not /usr/bin/trelmox" >&2; exit 1; }
cp "$example" "$work/example.csv"
(cd "$work" && trelmox example.csv example.vorn && trelmox example.vorn back.csv)
cmp "$work/example.csv" "$work/back.csv"

# The manual page is where man finds it, compressed by gzip -9n (no name, no
# time stamp).
[ "$(man -w trelmox)" = /usr/share/man/man1/trelmox.1.gz ]
gzip -t /usr/share/man/man1/trelmox.1.gz
[ "$(od -An -tx1 -j3 -N5 /usr/share/man/man1/trelmox.1.gz | tr -d ' ')" = 0000000000 ] ||
  { echo "check_deb_package: the manual page's gzip header holds a name or a time stamp" >&2; exit 1; }
MANWIDTH=80 man trelmox 2>/dev/null | grep -q 'EXIT STATUS'

# The user's page is there with every page it links, and each relative link
# of the installed pages resolves in the installed documentation folder.
"$checks/check_doc_links.sh" /usr/share/doc/trelmox

# The licence, in Debian's machine-readable copyright format: the MIT
# License's terms under the short name Expat.
copyright=/usr/share/doc/trelmox/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'
grep -qx 'Copyright: 2026 The Trelmox developers' "$copyright"
grep -qx 'License: Expat' "$copyright"
grep -qx ' Permission is hereby granted, free of charge, to any person obtaining a copy' "$copyright"

# Removed, the package leaves none of its files and no trace in dpkg.
$sudo dpkg --purge trelmox
for file in $files; do
  if [ -f "$file" ] || [ -L "$file" ]; then
    echo "check_deb_package: $file is left after the package's removal" >&2
    exit 1
  fi
done
test ! -e /usr/share/doc/trelmox
if dpkg-query -W -f='${Status}' trelmox 2>/dev/null | grep -q "install ok installed"; then
  echo "check_deb_package: dpkg still lists trelmox after its removal" >&2
  exit 1
fi
echo "check_deb_package: $(basename "$deb") installed, used and removed cleanly"
