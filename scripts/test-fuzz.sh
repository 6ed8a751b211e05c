#!/usr/bin/env bash
# Builds the fuzzers of tests/fuzz (one per *_fuzz.cpp) with Clang's libFuzzer in
# build-fuzz/ and runs each for a short while from its seeds in tests/fuzz/corpus/NAME/.
# Any finding fails, and the input that found it is kept in build-fuzz/findings/.
# FUZZ_SECONDS sets each fuzzer's run (default 45).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
seconds=${FUZZ_SECONDS:-45}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DKOLBRIN_FUZZ=ON -DKOLBRIN_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzzers -j"$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings=build-fuzz/findings
mkdir -p "$findings"
for src in tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  mkdir -p "$work/$name"
  seeds=()
  [ -d "tests/fuzz/corpus/$name" ] && seeds=("tests/fuzz/corpus/$name")
  # What it finds new goes to a scratch folder: the committed seeds are only read.
  if ! "build-fuzz/tests/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$findings/$name-" "$work/$name" "${seeds[@]}" >"$work/log" 2>&1; then
    tail -40 "$work/log"
    echo "FAIL: $name found a fault; reproduce with build-fuzz/tests/fuzz/$name $(ls -t "$findings"/"$name"-* 2>/dev/null | head -1)"
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log")
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$work/log" | tail -1)
  echo "$name: $runs runs in ${seconds} s ($speed/s), $cov, no findings"
done
