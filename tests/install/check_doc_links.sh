#!/bin/sh
# Checks that every relative link of the Markdown pages in a documentation
# folder names a file or folder that is there, as a reader of the installed
# pages follows it. Links to other sites (a scheme such as https:) and to a
# place in the same page (#...) are not files; a link's own #part is dropped.
# Code (fenced blocks and `spans`) holds no links. Prints each broken link as
# "<page>: <target>" and fails when there is one, or when the folder holds no
# README.md to start from.
#   tests/install/check_doc_links.sh <doc folder>
set -euf
folder=$1
if [ ! -f "$folder/README.md" ]; then
  echo "check_doc_links: $folder holds no README.md" >&2
  exit 1
fi
broken=0
checked=0
pages=$(find "$folder" -name '*.md' -type f | sort)
for page in $pages; do
  here=$(dirname "$page")
  # Inline links [text](target "title") and reference definitions
  # [name]: target, outside code.
  targets=$(awk '/^[ \t]*```/ { code = !code; next } !code' "$page" |
    sed 's/`[^`]*`//g' |
    { grep -o -e '\]([^)]*)' -e '^ *\[[^]]*\]: *[^ ]*' || true; } |
    sed -e 's/^\](//' -e 's/)$//' -e 's/^ *\[[^]]*\]: *//' -e 's/^<\(.*\)>$/\1/' -e 's/ .*//')
  for target in $targets; do
    case $target in
      '#'* | *:*) continue ;;
    esac
    path=${target%%#*}
    checked=$((checked + 1))
    if [ ! -e "$here/$path" ]; then
      echo "check_doc_links: ${page#"$folder"/}: $target leads to no file" >&2
      broken=$((broken + 1))
    fi
  done
done
[ "$broken" -eq 0 ] || exit 1
echo "check_doc_links: $checked relative links of $(echo "$pages" | wc -l) pages resolve in $folder"
