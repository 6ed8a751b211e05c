#!/usr/bin/env bash
# The real program in real windows on one display, with a coordinator on the loopback:
# a host started with --coordinator prints its invite code once its window is up, and
# a guest that names only that code (the coordinator from KOLBRIN_COORDINATOR) joins
# it; the host says how the guest came, and both end on SIGTERM.
# Usage: invite_window_test.sh GAME COORDINATOR DATA_DIR
set -uo pipefail
game=$(readlink -f "$1")
coordinator=$(readlink -f "$2")
data=$3
source "$(dirname "$0")/../scripts/xsession.sh"
source "$(dirname "$0")/wait_line.sh"
start_xvfb
export XDG_STATE_HOME="$work/state"
# Nothing remembered from the player's own runs, nor kept for them.
export XDG_CONFIG_HOME="$work/config"
# Above the system's ephemeral ports, apart from the ports other tests take.
cport=$(( 61000 + $$ % 1300 * 3 )) hport=$(( 61001 + $$ % 1300 * 3 ))
"$coordinator" --port "$cport" >"$work/coordinator.log" 2>&1 &
coordinator_pid=$!
guest_pid=""
trap 'kill $coordinator_pid $guest_pid 2>/dev/null; cleanup' EXIT

(cd "$data" && exec env SDL_AUDIODRIVER=dummy "$game" --host --port "$hport" --no-map \
   --coordinator "127.0.0.1:$cport" >"$work/host.out" 2>"$work/stderr") &
game_pid=$!
box=$(wait_window "スクリーン設定")
answer_box "$box" Escape
wait_window "Kolbrin" >/dev/null
# The coordinator's: a machine with a public address gives a direct one too.
wait_line "$work/host.out" 10 "^invite code [A-Z2-9]\{5\}-" || fail "no invite code: $(cat "$work/host.out")"
code=$(sed -n 's/^invite code \([A-Z2-9]\{5\}-.*\)$/\1/p' "$work/host.out" | head -1)
echo "host: $(tr '\n' '|' <"$work/host.out")"
[[ "$code" =~ ^[A-Z2-9]{5}-[A-Z2-9]{5}-[A-Z2-9]{6}$ ]] || fail "the invite code '$code'"
[ "${code:12}" = "$(sed -n 's/^hosting on port [0-9]*, code \([A-Z2-9]*\),.*$/\1/p' "$work/host.out")" ] ||
  fail "the invite code does not end in the session code"

(cd "$data" && exec env SDL_AUDIODRIVER=dummy KOLBRIN_COORDINATOR="127.0.0.1:$cport" "$game" --join "$code" \
   >"$work/guest.out" 2>"$work/guest.err") &
guest_pid=$!
for _ in $(seq 200); do
  box=$(find_window "スクリーン設定") && break
  kill -0 "$guest_pid" 2>/dev/null || fail "the guest ended: $(cat "$work/guest.out" "$work/guest.err")"
  sleep 0.05
done
[ -n "$box" ] || fail "no question for the guest"
answer_box "$box" Escape
wait_line "$work/host.out" 15 "^kolbrin: machine 2 joined (direct)" ||
  fail "the guest did not join: $(cat "$work/host.out" "$work/guest.out" "$work/guest.err")"
wait_line "$work/guest.out" 15 "^reached the host (direct)$" || fail "the guest says: $(cat "$work/guest.out")"
echo "guest: $(tr '\n' '|' <"$work/guest.out")"

kill -TERM "$guest_pid"
kill -TERM "$game_pid"
game_ends_within 5 || fail "the host does not end on SIGTERM"
game_pid=""
for _ in $(seq 100); do kill -0 "$guest_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$guest_pid" 2>/dev/null && fail "the guest does not end on SIGTERM"
guest_pid=""
wait_line "$work/coordinator.log" 5 "session 1 ended" || fail "the host did not leave the coordinator: $(cat "$work/coordinator.log")"
kill -TERM "$coordinator_pid"
wait "$coordinator_pid" || fail "the coordinator did not stop cleanly"
echo "coordinator: $(tr '\n' '|' <"$work/coordinator.log")"
