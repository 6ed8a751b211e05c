#!/usr/bin/env bash
# The soak's sync test over a whole program: from the title through every screen and a
# match to its tally and back, every pass followed by going back BACK frames and playing
# them again to the same hashes, with frames played again on every screen.
# Usage: soak_sync_test.sh SOAK BACK PASSES SEED
set -uo pipefail
soak=$1 back=$2 passes=$3 seed=$4
report=$(mktemp)
trap 'rm -f "$report"' EXIT
fail() { echo "FAIL: $*"; cat "$report"; exit 1; }

"$soak" --seed "$seed" --passes "$passes" --max-plugs 16 --sync "$back" >"$report" 2>&1 ||
  fail "seed $seed: the sync test failed"
grep -q "^all invariants held$" "$report" || fail "seed $seed: the run did not end as it should"
scenes=$(grep "^scenes" "$report")
sync=$(grep "^sync test" "$report")
# Visits: the title counts those after the program's start, so a way back to it.
for scene in title match entry options "key config"; do
  grep -qE "$scene [0-9]+/[1-9]" <<<"$scenes" || fail "seed $seed: the run never reached the $scene screen"
done
grep -qE "[1-9][0-9]* decided through" "$report" || fail "seed $seed: no match ended with its tally and went back"
for screen in title entry options "key config" match tally; do
  grep -qE "[ (]$screen [1-9]" <<<"$sync" || fail "seed $seed: no frame of the $screen screen was played again"
done
echo "$sync"
