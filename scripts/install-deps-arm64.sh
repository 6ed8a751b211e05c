#!/usr/bin/env bash
# Installs what the arm64 cross build and its checks need beside the native build's
# packages: Debian's arm64 cross compiler, the game's arm64 development libraries from
# multiarch, and qemu-user to run the arm64 programs here. Only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

# libjack-jackd2-dev:arm64 is named because fluidsynth's JACK dependency (through
# SDL2_mixer) is a choice apt does not make on its own for a foreign architecture.
packages=(
  crossbuild-essential-arm64 qemu-user
  libsdl2-dev:arm64 libsdl2-image-dev:arm64 libsdl2-mixer-dev:arm64 libsdl2-ttf-dev:arm64
  libfontconfig-dev:arm64 libx11-dev:arm64 libenet-dev:arm64 libjack-jackd2-dev:arm64
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo dpkg --add-architecture arm64
fi
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
