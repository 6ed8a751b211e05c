#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: once in a release
# build, once under AddressSanitizer and UndefinedBehaviorSanitizer; then the Clang
# build, the fuzzers and the arm64 build against it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
jobs=$(nproc)
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKOLBRIN_SANITIZE=ON -DKOLBRIN_BENCH=OFF
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure -j"$jobs"
./scripts/test-clang.sh  # the same game built by Clang
./scripts/test-fuzz.sh  # the packet decoder, the online session and the recording parser under libFuzzer
./scripts/test-arm64.sh  # the arm64 build under qemu plays the same game
