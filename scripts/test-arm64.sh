#!/usr/bin/env bash
# The arm64 build plays the same game as this machine's: cross-builds the game and
# kolbrin-sim for arm64 (build-arm64/), runs them under qemu-user, and compares them
# frame by frame with the native build (build/): kolbrin-sim --trace on a table of
# matches, and whole sessions recorded by the native soak (title, options, key
# configuration, entry, a match with every computer strength and events, tally)
# replayed with --headless --trace, every pass's hash alike and no recorded hash missed.
# Prints how long each side took. --full plays the long table (see docs/packaging.md).
# Usage: test-arm64.sh [--full]
set -euo pipefail
cd "$(dirname "$0")/.."
full=0
case "${1:-}" in
  "") ;;
  --full) full=1 ;;
  *) echo "usage: test-arm64.sh [--full]" >&2; exit 2 ;;
esac

./scripts/install-deps-arm64.sh
jobs=$(nproc)
# The cross build runs the native build's asset generator.
./scripts/build.sh --target assetgen kolbrin kolbrin-sim kolbrin-soak
cmake -S . -B build-arm64 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake \
      -DKOLBRIN_HOST_BUILD="$PWD/build" >/dev/null
cmake --build build-arm64 -j"$jobs" --target kolbrin kolbrin-sim

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

seconds() { awk -v from="$1" -v to="$2" 'BEGIN { printf "%.2f", (to - from) / 1e9 }'; }

# Runs "$@" natively and the arm64 build of the same program under qemu, from the
# given folders, and compares what they print; sets lines to the native side's count.
#   compare NAME NATIVE_DIR ARM64_DIR PROGRAM ARGS...   (PROGRAM relative to each dir)
compare() {
  local name=$1 native_dir=$2 arm_dir=$3 program=$4
  shift 4
  local a=$work/native.out b=$work/arm64.out start mid end status_a=0 status_b=0
  start=$(date +%s%N)
  (cd "$native_dir" && "$program" "$@") >"$a" 2>"$work/native.err" || status_a=$?
  mid=$(date +%s%N)
  (cd "$arm_dir" && qemu-aarch64 "$program" "$@") >"$b" 2>"$work/arm64.err" || status_b=$?
  end=$(date +%s%N)
  lines=$(wc -l <"$a")
  printf '%-64s %6d lines  amd64 %6.2f s  arm64 (qemu) %6.2f s  ' "$name" "$lines" \
    "$(seconds "$start" "$mid")" "$(seconds "$mid" "$end")"
  if [ $status_a -ne 0 ] || [ $status_b -ne 0 ]; then
    echo "FAILED: exit status amd64 $status_a, arm64 $status_b"
    cat "$work/native.err" "$work/arm64.err"
    failed=1
  elif ! cmp -s "$a" "$b"; then
    echo "FAILED: they part at"
    diff "$a" "$b" | head -4
    failed=1
  else
    echo "same"
  fi
}

echo "== kolbrin-sim --trace, amd64 against arm64"
sim=tools/sim/kolbrin-sim
# seats, minutes, events, miss, first seed, matches, extra
if [ $full -eq 1 ]; then
  table=(
    "strong,normal,weak,none 3 on 1 1 100"
    "strong,strong,strong,strong 10 on 1 1 20"
    "weak,weak,weak,weak 5 on 50 1000 20"
    "normal,none,strong,none 2 off 0 4294967195 100"
    "strong,weak,normal,strong 4 on 100 77 20 --plain-search"
  )
else
  table=(
    "strong,normal,weak,none 3 on 1 1 3"
    "strong,strong,strong,strong 10 on 1 42 1"
    "weak,weak,weak,weak 2 on 50 1000 1"
    "normal,none,strong,none 1 off 0 4294967295 1"
    "strong,weak,normal,strong 1 on 100 77 1 --plain-search"
  )
fi
for row in "${table[@]}"; do
  read -r seats minutes events miss seed matches extra <<<"$row"
  compare "$seats ${minutes}min events $events miss $miss seed $seed x$matches ${extra:-}" build build-arm64 \
    "$sim" --seats "$seats" --minutes "$minutes" --events "$events" --miss "$miss" --seed "$seed" \
    --matches "$matches" --trace ${extra:+"$extra"}
done

echo "== whole sessions recorded by the amd64 soak, replayed: kolbrin --replay FILE --headless --trace"
# Seeds 1 and 5 reach every screen within 12,000 passes (tests/soak_replay_test.sh).
if [ $full -eq 1 ]; then seeds=(1 2 3 4 5 6 7 8); passes=12000; else seeds=(1 5); passes=12000; fi
for seed in "${seeds[@]}"; do
  rec=$work/soak-$seed.replay
  # No random Esc: one on the title would end the recorded run there.
  build/tools/soak/kolbrin-soak --seed "$seed" --passes "$passes" --esc-one-in 0 --record "$rec" >"$work/soak.out" ||
    { cat "$work/soak.out"; echo "FAILED: the soak of seed $seed"; failed=1; continue; }
  grep -E '^(soak|matches|computer seats)' "$work/soak.out" | sed 's/^/  /'
  compare "soak seed $seed" build/data build-arm64/data ../game/kolbrin --replay "$rec" --headless --trace
  # A recording that plays out in a few passes would prove nothing.
  [ "$lines" -ge 1000 ] || { echo "FAILED: the recording of seed $seed replays only $lines passes"; failed=1; }
done

[ $failed -eq 0 ] || { echo "the arm64 build parts from the amd64 build"; exit 1; }
echo "the arm64 build plays the same game"
