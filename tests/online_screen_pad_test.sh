#!/usr/bin/env bash
# A guest with one pad and nothing else reaches a host's session through the online
# screen: Start on the title, "Join a game", the invite code picked on the on-screen
# keyboard. A coordinator and the host on loopback; the host is the network tests'
# headless player, the guest the program's own front with a virtual pad. Both play a
# short match, title to tally and back, with the same game state at every confirmed pass.
# Usage: online_screen_pad_test.sh COORDINATOR HOST-PLAYER FRONT-PLAYER
set -uo pipefail
coordinator=$(readlink -f "$1")
host_player=$(readlink -f "$2")
front_player=$(readlink -f "$3")
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "$0")/wait_line.sh"
source "$(dirname "$0")/same_game.sh"

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# Ports of their own, so that tests side by side do not meet.
base=$(( 30000 + RANDOM % 20000 ))
"$coordinator" --port "$base" --relay-ports "$((base + 2))-$((base + 3))" >"$work/coordinator.log" 2>&1 &
pids+=($!)
wait_line "$work/coordinator.log" 10 "listening" || fail "the coordinator did not start: $(cat "$work/coordinator.log")"

"$host_player" --host --port "$((base + 1))" --coordinator "127.0.0.1:$base" --out "$work/host.hashes" >"$work/host.out" 2>&1 &
host=$!
pids+=("$host")
wait_line "$work/host.out" 20 "^invite code " || fail "the host got no invite code: $(cat "$work/host.out")"
code=$(sed -n 's/^invite code //p' "$work/host.out")

"$front_player" --join "$code" --coordinator "127.0.0.1:$base" --out "$work/guest.hashes" >"$work/guest.out" 2>&1
guest_status=$?
[ "$guest_status" -eq 0 ] || kill -TERM "$host" 2>/dev/null
wait "$host"
host_status=$?
echo "--- host"; cat "$work/host.out"
echo "--- guest"; cat "$work/guest.out"
[ "$guest_status" -eq 0 ] || fail "the guest ended with status $guest_status"
[ "$host_status" -eq 0 ] || fail "the host ended with status $host_status"
grep -q "^typed the code" "$work/guest.out" || fail "the guest did not type the code on the screen"
grep -q "^reached the host" "$work/guest.out" || fail "the guest did not reach the host"
n=$(same_game "$work/host.hashes" "$work/guest.hashes") || fail "$n"
echo "the same game on both machines for $n passes"
