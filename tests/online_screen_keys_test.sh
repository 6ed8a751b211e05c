#!/usr/bin/env bash
# Two real programs started as the desktop starts them, without options, reach one
# match through the online screen with keys alone: the host presses O and "Host a game";
# the guest presses O and "Join a game", and once the host's game is in the list, picks
# it with one press, no code. Then the host starts a match, each takes a keyboard seat,
# and both play it with the same game. No coordinator: none is needed on one network.
# Everything runs in a network namespace of the test's own with only its loopback:
# the host's port mapping finds no router, and nothing leaves this machine.
# Usage: online_screen_keys_test.sh GAME DATA_DIR (root; skipped, status 77, otherwise)
set -uo pipefail
game=$(readlink -f "$1")
data=$2
[ "$(id -u)" -eq 0 ] || { echo "SKIPPED: a network namespace needs root"; exit 77; }
command -v ip >/dev/null || { echo "SKIPPED: no ip (iproute2)"; exit 77; }
source "$(dirname "$0")/../scripts/xsession.sh"
source "$(dirname "$0")/wait_line.sh"
ns="kolbrin-keys-$$"
guest_pid=""
trap 'kill $guest_pid 2>/dev/null; cleanup; ip netns del "$ns" 2>/dev/null' EXIT
ip netns add "$ns" || fail "cannot make a network namespace"
ip -n "$ns" link set lo up
start_xvfb
export XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy

# Waits for window $1 to show a picture of many colours: the title's fade has begun, so
# the frame loop runs and reads the keys.
wait_drawn() {
  local _ colours
  for _ in $(seq 150); do
    import -window root "$work/root.png" 2>/dev/null &&
      colours=$(convert "$work/root.png" -crop "$(xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4}
        /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{printf "%dx%d+%d+%d", w, h, x, y}')" \
        +repage -format %k info: 2>/dev/null)
    [ "${colours:-0}" -ge 8 ] && return 0
    sleep 0.2
  done
  fail "window $1 shows no picture"
}
recording() { ls "$work"/state/kolbrin/session-*-m"$1".replay* 2>/dev/null | head -1 | sed 's/\.part$//'; }
# Waits for the host's session to play $1 passes more (a sweep, a countdown).
host_plays() {
  local rec
  rec=$(recording 1)
  [ -n "$rec" ] || fail "the host records nothing"
  wait_pass "$rec" $(( $(recorded_pass "$rec") + $1 )) 60 || fail "the host played only to pass $(recorded_pass "$rec")"
}

windows() { xwininfo -root -tree 2>/dev/null | awk 'index($0, "\"Kolbrin\":") {print $1}'; }
# Starts the program as the desktop does; sets $win to its window.
start() {  # name
  local before box
  before=$(windows)
  (cd "$data" && exec ip netns exec "$ns" "$game" >"$work/$1.out" 2>"$work/$1.err") &
  eval "$1_pid=$!"
  game_pid=$!  # what wait_window watches
  box=$(wait_window "スクリーン設定") || exit 1
  answer_box "$box" Escape
  for _ in $(seq 400); do
    win=$(comm -13 <(echo "$before" | sort) <(windows | sort) | head -1)
    [ -n "$win" ] && xwininfo -id "$win" 2>/dev/null | grep -q IsViewable && break
    win=""
    sleep 0.05
  done
  [ -n "$win" ] || fail "no window for the $1"
  win=$(printf '%d' "$win")
}

start host
game_pid=$host_pid
host_win=$win
wait_drawn "$host_win"
press "$host_win" o z
wait_line "$work/host.out" 20 "^hosting on port " || fail "the host does not host: $(cat "$work/host.out" "$work/host.err")"
echo "host: $(tr '\n' '|' <"$work/host.out")"

start guest
game_pid=$host_pid
guest_win=$win
wait_drawn "$guest_win"
# Esc leaves the screen for the title, and is no Esc on the title (which would quit).
press "$guest_win" o Escape o Down z
wait_line "$work/guest.out" 10 "^nearby .* at 127.0.0.1:7777, 3 seats free, waiting" ||
  fail "the guest does not list the host: $(cat "$work/guest.out" "$work/guest.err")"
press "$guest_win" z
wait_line "$work/guest.out" 20 "^reached the host" ||
  fail "the guest did not reach the host: $(cat "$work/guest.out" "$work/guest.err")"
echo "guest: $(tr '\n' '|' <"$work/guest.out")"

# The host to the entry; 3P for the host, 4P for the guest; the host starts the match.
press "$host_win" z z
host_plays 120  # the sweep to the entry
press "$host_win" a
press "$guest_win" comma
host_plays 60
press "$host_win" a
host_plays 240  # the countdown
shot "$host_win" host 16
shot "$guest_win" guest 16

# Both play on in one session: it checks the machines' games against each other as it
# goes and would say where they parted.
guest_rec=$(recording 2)
[ -n "$guest_rec" ] || fail "the guest records nothing: $(ls "$work/state/kolbrin")"
wait_pass "$guest_rec" 600 30 || fail "the guest's recording stops at pass $(recorded_pass "$guest_rec")"
if grep -il "parted\|left\|stopped answering" "$work/host.out" "$work/host.err" "$work/guest.out" "$work/guest.err"; then
  fail "the session did not hold: $(cat "$work/host.out" "$work/host.err" "$work/guest.out" "$work/guest.err")"
fi
kill -TERM "$guest_pid" "$host_pid"
game_ends_within 5 || fail "the host does not end on SIGTERM"
game_pid=""
wait "$guest_pid"
guest_pid=""
echo "one match on both machines for $(recorded_pass "$guest_rec") passes and more"
