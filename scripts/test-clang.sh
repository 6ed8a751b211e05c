#!/usr/bin/env bash
# The game built by Clang plays exactly the game built by GCC: whole sessions recorded
# by the GCC build's soak replay on both builds to the same state hash, pass for pass;
# the headless match runner gives the same hash every frame on a few seeds; and both
# asset generators make the very same files. Builds only what this needs, with Clang,
# in build-clang/; expects the GCC build in build/ (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc)
root=$(pwd) gcc=build clang=build-clang
cmake --build "$gcc" --target kolbrin kolbrin-soak kolbrin-sim -j"$jobs"
CC=clang CXX=clang++ cmake -S . -B "$clang" -DCMAKE_BUILD_TYPE=Release -DKOLBRIN_BENCH=OFF >/dev/null
cmake --build "$clang" --target kolbrin kolbrin-sim -j"$jobs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

diff -rq "$gcc/data" "$clang/data" >"$work/data.diff" || fail "the builds' pictures and sounds differ: $(head -5 "$work/data.diff")"
echo "data: the same files from both builds"

# Fails, showing where, when two traces part.
same_trace() {
  cmp -s "$1" "$2" && return 0
  echo "$3: the builds part:"
  diff "$1" "$2" | head -6
  exit 1
}

# Whole sessions: each runs until its program ends (--passes only bounds it).
for run in "1 --esc-one-in 0" "4 --esc-one-in 0" "3"; do
  set -- $run
  seed=$1
  shift
  rec="$work/soak$seed.replay"
  "$gcc/tools/soak/kolbrin-soak" --seed "$seed" --passes 30000 --record "$rec" "$@" >"$work/soak.out" ||
    fail "the soak of seed $seed failed: $(cat "$work/soak.out")"
  for build in "$gcc" "$clang"; do
    (cd "$gcc/data" && "$root/$build/game/kolbrin" --replay "$rec" --headless --trace >"$work/$(basename "$build").trace") ||
      fail "the replay of seed $seed on $build failed"
  done
  same_trace "$work/build.trace" "$work/build-clang.trace" "soak seed $seed"
  echo "soak seed $seed: $(grep -c '^[0-9]* [0-9a-f]*$' "$work/build.trace") passes, the same hash on both builds"
done

for run in "strong,normal,weak,strong --minutes 3 --seed 11" "weak,none,strong,none --minutes 2 --seed 12 --events off" \
           "normal,normal,normal,normal --minutes 5 --seed 13 --miss 30"; do
  for build in "$gcc" "$clang"; do
    # shellcheck disable=SC2086
    "$build/tools/sim/kolbrin-sim" --seats $run --trace >"$work/$(basename "$build").trace"
  done
  same_trace "$work/build.trace" "$work/build-clang.trace" "kolbrin-sim --seats $run"
  echo "kolbrin-sim --seats $run: $(wc -l <"$work/build.trace") frames, the same hash on both builds"
done
