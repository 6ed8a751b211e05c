#!/usr/bin/env bash
# Every relative link and picture in README.md and docs/ leads somewhere: the file is
# there, and a #part names a heading of that file (as the hosting site makes its anchors:
# lower case, punctuation dropped, spaces to hyphens). Code blocks are not read.
# Usage: docs_links_test.sh SOURCE_DIR
set -uo pipefail
export LC_ALL=C.UTF-8
cd "${1:?usage: docs_links_test.sh SOURCE_DIR}" || exit 1

# The anchors of a Markdown file, one a line.
anchors() {
  awk '/^```/ {code = !code; next} !code && /^#+ / {sub(/^#+ +/, ""); print}' "$1" |
    tr '[:upper:]' '[:lower:]' | sed 's/[^[:alnum:] _-]//g; s/ /-/g'
}

# The link targets of a Markdown file outside code blocks, one a line.
targets() {
  awk '/^```/ {code = !code; next} !code' "$1" | grep -o '\]([^)]*)' | sed 's/^](//; s/)$//; s/ .*//'
}

broken=0
checked=0
for page in README.md docs/*.md; do
  [ -f "$page" ] || continue
  while read -r target; do
    case "$target" in
      http://* | https://* | mailto:*) continue ;;
    esac
    checked=$((checked + 1))
    file=${target%%#*}
    part=
    [ "$file" != "$target" ] && part=${target#*#}
    if [ -z "$file" ]; then
      path=$page
    else
      path=$(dirname "$page")/$file
    fi
    if [ ! -e "$path" ]; then
      echo "$page: $target: no such file"
      broken=1
    elif [ -n "$part" ] && ! anchors "$path" | grep -qxF -- "$part"; then
      echo "$page: $target: $file has no heading for #$part"
      broken=1
    fi
  done < <(targets "$page")
done
[ "$checked" -gt 0 ] || { echo "no links found: is $PWD the source folder?"; exit 1; }
[ "$broken" -eq 0 ] || exit 1
echo "$checked links, none broken"
