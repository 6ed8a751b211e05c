#!/usr/bin/env bash
# The metainfo software centres read: valid to appstreamcli, never asking the network;
# each screenshot is a picture of the repository (its home page's address plus the path
# in the source tree), of the size the metainfo gives; it launches the desktop entry the
# package installs. Usage: metainfo_test.sh METAINFO_FILE SOURCE_DIR
set -uo pipefail
metainfo=${1:?usage: metainfo_test.sh METAINFO_FILE SOURCE_DIR}
source_dir=${2:?usage: metainfo_test.sh METAINFO_FILE SOURCE_DIR}
fail() { echo "FAIL: $*"; exit 1; }

command -v appstreamcli >/dev/null || fail "no appstreamcli (scripts/install-deps.sh installs the package appstream)"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli finds fault with $metainfo"

# One element's text, for elements that sit on one line.
texts() { sed -n "s|.*<$1\\b[^>]*>\\([^<]*\\)</$1>.*|\\1|p" "$metainfo"; }

home=$(texts url | head -1)
[ -n "$home" ] || fail "no home page"
shots=0
while read -r line; do
  url=$(sed 's|.*>\(.*\)</image>.*|\1|' <<<"$line")
  size=$(sed -n 's|.*width="\([0-9]*\)" height="\([0-9]*\)".*|\1x\2|p' <<<"$line")
  path=${url#"$home"/}
  [ "$path" != "$url" ] || fail "screenshot $url is not under the home page $home"
  [ -f "$source_dir/$path" ] || fail "screenshot $url: no $path in the source tree"
  real=$(identify -format %wx%h "$source_dir/$path") || fail "$path is no picture"
  [ "$real" = "$size" ] || fail "$path is $real, the metainfo says $size"
  shots=$((shots + 1))
done < <(grep '<image' "$metainfo")
[ "$shots" -gt 0 ] || fail "no screenshots"

desktop=$(texts launchable)
[ -f "$source_dir/packaging/$desktop.in" ] || fail "it launches $desktop, which the package does not install"
echo "metainfo valid; $shots screenshots in the source tree; launches $desktop"
