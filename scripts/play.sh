#!/usr/bin/env bash
# Installs what is missing, builds the game and its pictures and sounds, and starts it
# in its data folder, with the options given.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh --target kolbrin kolbrin_data
cd build/data
exec ../game/kolbrin "$@"  # options such as --lang en go to the game
