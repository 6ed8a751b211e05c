#!/usr/bin/env bash
# A soak run written as a recording replays through the real binary to the hashes it
# carries, and (given COVER) one recording reaches every screen: pads plugged and
# unplugged, a computer of each strength, an event and a tally.
# Usage: soak_replay_test.sh SOAK GAME DATA_DIR PASSES COVER SEED...
set -uo pipefail
soak=$1 game=$2 data=$3 passes=$4 cover=$5
shift 5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

for seed in "$@"; do
  rec="$work/seed$seed.replay"
  "$soak" --seed "$seed" --passes "$passes" --esc-one-in 0 --record "$rec" >"$work/report" 2>&1 ||
    fail "seed $seed: the soak failed: $(cat "$work/report")"
  if [ "$cover" = 1 ]; then
    for field in "title [0-9]+/[1-9]" "match [0-9]+/[1-9]" "entry [0-9]+/[1-9]" "options [0-9]+/[1-9]" \
                 "key config [0-9]+/[1-9]" "weak [1-9]" "normal [1-9]" "strong [1-9]" "forecast [1-9]" \
                 "[1-9][0-9]* tallies reached" "[1-9][0-9]* plugged" "[1-9][0-9]* unplugged"; do
      grep -qE "$field" "$work/report" || fail "seed $seed: the recording never reached \"$field\": $(cat "$work/report")"
    done
  fi
  (cd "$data" && "$game" --replay "$rec" --headless >"$work/replay.out" 2>"$work/replay.err")
  status=$?
  [ "$status" -eq 0 ] || fail "seed $seed: the replay ended with status $status: $(cat "$work/replay.err")"
  echo "seed $seed: $(grep -m1 '^soak' "$work/report"); replayed"
done
