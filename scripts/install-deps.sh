#!/usr/bin/env bash
# Installs the Debian 12 packages the game, its asset generator, its package and its
# tests need, and any named as arguments, only those that are missing. Used by the
# README commands and by CI.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
  libfontconfig-dev fonts-noto-cjk libx11-dev
  libvorbis-dev libmp3lame-dev libmpg123-dev libpng-dev libfreetype-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libenet-dev libnatpmp-dev libminiupnpc-dev libavahi-client-dev libwebsockets-dev libqrencode-dev
  iproute2 nftables miniupnpd-nftables miniupnpc
  clang libclang-rt-14-dev
  xvfb xfonts-base xdotool x11-utils imagemagick zbar-tools curl
  dpkg-dev file lintian debootstrap appstream
  iproute2 iptables libhiredis-dev redis-server libsodium-dev
  chromium
)
# The browser tests run puppeteer-core on node; a node of the machine's own will do.
if ! command -v npm >/dev/null || ! command -v node >/dev/null; then packages+=(npm); fi
packages+=("$@")  # more, from a script that needs them: another architecture's, say

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# The browser tests' puppeteer-core, as tests/browser's lock file pins it, into its
# node_modules (ignored by git); again only when the lock file changed. It never fetches
# a browser: the tests drive Debian's chromium.
browser_modules() {
  local dir
  dir="$(cd "$(dirname "$0")/.." && pwd)/tests/browser"
  cmp -s "$dir/package-lock.json" "$dir/node_modules/.kolbrin-lock" && return 0
  echo "Installing puppeteer-core into $dir/node_modules"
  (cd "$dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error) &&
    cp "$dir/package-lock.json" "$dir/node_modules/.kolbrin-lock"
}
[ ${#missing[@]} -eq 0 ] && { browser_modules; exit 0; }

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# A package of another architecture (name:arch) needs that architecture known first.
for p in "${missing[@]}"; do
  arch=${p##*:}
  if [ "$arch" != "$p" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    $sudo dpkg --add-architecture "$arch"
  fi
done
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
browser_modules
