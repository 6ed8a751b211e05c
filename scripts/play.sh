#!/usr/bin/env bash
# Installs what is missing, builds the game and its pictures and sounds, and starts it
# in its data folder.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs" --target kolbrin kolbrin_data
cd build/data
exec ../game/kolbrin
