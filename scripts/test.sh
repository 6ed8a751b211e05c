#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: once in a release
# build, once under AddressSanitizer and UndefinedBehaviorSanitizer; then the Clang
# build, the fuzzers and the arm64 build against it. Each step says how long it took,
# so the whole run can be kept inside CI's time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
started=$SECONDS
step() {
  local from=$SECONDS
  "$@"
  echo "step: $* took $((SECONDS - from)) s ($((SECONDS - started)) s in all)"
}
step ./scripts/build.sh
step ctest --test-dir build --output-on-failure -j"$jobs"

step cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKOLBRIN_SANITIZE=ON -DKOLBRIN_BENCH=OFF
step cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=0 step ctest --test-dir build-asan --output-on-failure -j"$jobs"
step ./scripts/test-clang.sh  # the same game built by Clang
step ./scripts/test-fuzz.sh  # the packet decoder, the online session and the recording parser under libFuzzer
step ./scripts/test-arm64.sh  # the arm64 build under qemu plays the same game
