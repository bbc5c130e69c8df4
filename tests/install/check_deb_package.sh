#!/bin/sh
# Installs the Debian package with dpkg, uses the installed tool and manual
# page as a person who installed the package would, then removes the package
# and checks that it left nothing behind. Needs root (or sudo); meant for a
# CI machine, where no other trelmox package is installed.
#   tests/install/check_deb_package.sh <trelmox_*.deb> <example.csv>
set -eu
deb=$1
example=$2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if dpkg-query -W -f='${Status}' trelmox 2>/dev/null | grep -q "install ok installed"; then
  echo "check_deb_package: a trelmox package is installed already; remove it first" >&2
  exit 1
fi
$sudo dpkg -i "$deb"
files=$(dpkg -L trelmox)

# The installed tool, found on the PATH, converts the example both ways and
# gives it back byte for byte.
tool=$(command -v trelmox)
[ "$tool" = /usr/bin/trelmox ] || { echo "check_deb_package: trelmox is $tool, not /usr/bin/trelmox" >&2; exit 1; }
cp "$example" "$work/example.csv"
(cd "$work" && trelmox example.csv example.vorn && trelmox example.vorn back.csv)
cmp "$work/example.csv" "$work/back.csv"

# The manual page is where man finds it; the README is in the package's
# documentation folder.
[ "$(man -w trelmox)" = /usr/share/man/man1/trelmox.1 ]
MANWIDTH=80 man trelmox 2>/dev/null | grep -q 'EXIT STATUS'
test -f /usr/share/doc/trelmox/README.md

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
