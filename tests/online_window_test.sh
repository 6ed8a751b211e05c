#!/usr/bin/env bash
# Two real programs on one display and the loopback: a host whose standard output goes
# to a pipe that is closed after its first line, and a guest with a wrong code. The
# guest is refused (status 4) before it asks its start-up question, and the host plays
# on: a closed pipe is no reason to end.
# The host does not ask this machine's router for a port mapping (--no-map): tests
# reach no network beyond this machine (port_map_netns_test.sh tries mapping).
# Usage: online_window_test.sh GAME DATA_DIR
set -uo pipefail
game=$(readlink -f "$1")
data=$2
source "$(dirname "$0")/../scripts/xsession.sh"
source "$(dirname "$0")/wait_line.sh"
start_xvfb
port=$(( 20000 + $$ % 20000 ))
export XDG_STATE_HOME="$work/state"
# Nothing remembered from the player's own runs, nor kept for them.
export XDG_CONFIG_HOME="$work/config"

# The pipe's reader takes the first line and goes.
(cd "$data" && exec env SDL_AUDIODRIVER=dummy "$game" --host --port "$port" --no-map 2>"$work/stderr" | head -1 >"$work/first") &
# The oldest of that name: the question box is a child of the same name.
for _ in $(seq 200); do game_pid=$(pgrep -o -f -- "--host --port $port") && break; sleep 0.05; done
[ -n "$game_pid" ] || fail "the host did not start"
box=$(wait_window "スクリーン設定")
answer_box "$box" Escape
wait_window "Kolbrin" >/dev/null
grep -q "^hosting on port $port, code [A-Z2-9]\{6\}, watch code [A-Z2-9]\{6\}$" "$work/first" ||
  fail "the host's first line: $(cat "$work/first")"
code=$(sed 's/^.*, code \([A-Z2-9]*\),.*$/\1/' "$work/first")
wrong=$([ "$code" = "ZZZZZZ" ] && echo YYYYYY || echo ZZZZZZ)

(cd "$data" && exec env SDL_AUDIODRIVER=dummy "$game" --join "127.0.0.1:$port" "$wrong" >"$work/guest.out" 2>"$work/guest.err") &
guest_pid=$!
# Refused before its question: a join that fails says so before anything else is asked.
for _ in $(seq 400); do
  kill -0 "$guest_pid" 2>/dev/null || break
  find_window "スクリーン設定" >/dev/null && fail "the refused guest asks its question first"
  sleep 0.05
done
wait "$guest_pid"
guest_status=$?
[ "$guest_status" -eq 4 ] || fail "the refused guest exits $guest_status: $(cat "$work/guest.out" "$work/guest.err")"
grep -q "^kolbrin: .*the session code is wrong" "$work/guest.err" ||
  fail "the guest says: $(cat "$work/guest.out" "$work/guest.err")"
echo "the guest is refused: $(grep refused "$work/guest.err")"

# The host's own recording of the session shows it playing on: 120 passes after the
# refusal it has printed its line into the closed pipe and gone on.
recording=$(ls "$work"/state/kolbrin/session-*.replay 2>/dev/null | head -1)
[ -n "$recording" ] || fail "the host records no session"
wait_pass "$recording" $(( $(recorded_pass "$recording") + 120 )) 30 ||
  fail "the host stopped playing when its output pipe closed"
kill -0 "$game_pid" 2>/dev/null || fail "the host ended when its output pipe closed"
echo "the host plays on with its output pipe closed"
kill -TERM "$game_pid"
game_ends_within 5 || fail "the host does not end on SIGTERM"
game_pid=""
