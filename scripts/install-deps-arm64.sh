#!/usr/bin/env bash
# Installs what the arm64 cross build and its checks need beside the native build's
# packages: Debian's arm64 cross compiler, the game's arm64 development libraries from
# multiarch, and qemu-user to run the arm64 programs here. Only what is missing.
# libjack-jackd2-dev:arm64 is named because fluidsynth's JACK dependency (through
# SDL2_mixer) is a choice apt does not make on its own for a foreign architecture.
# libwebsockets' development package cannot sit beside the native one: the arm64 build
# takes its library alone (cmake/toolchain-arm64.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
exec ./scripts/install-deps.sh \
  crossbuild-essential-arm64 qemu-user \
  libsdl2-dev:arm64 libsdl2-image-dev:arm64 libsdl2-mixer-dev:arm64 libsdl2-ttf-dev:arm64 \
  libfontconfig-dev:arm64 libx11-dev:arm64 libenet-dev:arm64 libnatpmp-dev:arm64 libminiupnpc-dev:arm64 libavahi-client-dev:arm64 libwebsockets17:arm64 libcap-dev:arm64 libqrencode-dev:arm64 libhiredis-dev:arm64 libsodium-dev:arm64 \
  libjack-jackd2-dev:arm64
