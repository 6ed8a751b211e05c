#!/usr/bin/env bash
# Installs what is missing and makes the Release build in build/; any arguments go to
# the build (--target NAME... for part of it).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" "$@"
