#!/usr/bin/env bash
# The real binary in a real X window: answer the start-up question with No, look at
# the title, the entry screen and a match, quit with Esc twice. Then once more with no
# display server at all. Usage: window_test.sh GAME DATA_DIR
set -uo pipefail
game=$(readlink -f "$1")
data=$2
work=$(mktemp -d)
xvfb_pid=""
game_pid=""

cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/stderr" ] && sed 's/^/  game: /' "$work/stderr" >&2; exit 1; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Finds a viewable window by its exact title; SDL's message box is only in the tree.
find_window() {
  local id
  while read -r id; do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && { printf '%d\n' "$id"; return 0; }
  done < <(xwininfo -root -tree 2>/dev/null | awk -v t="\"$1\":" 'index($0, t) {print $1}')
  return 1
}
wait_window() {
  local end=$(( $(now_ms) + ${2:-20} * 1000 ))
  until find_window "$1"; do
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended before a window '$1' showed"
    [ "$(now_ms)" -lt "$end" ] || fail "no window '$1'"
    sleep 0.02
  done
}
# The game polls once per 60 Hz frame: hold every key long enough to be seen.
press() {
  xdotool windowfocus "$1" 2>/dev/null
  xdotool keydown --delay 0 "$2" sleep 0.12 keyup --delay 0 "$2"
  sleep 0.15
}
# Cuts the window out of a root grab and checks it is a picture, not one flat colour.
shot() {
  local geo colours
  geo=$(xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
        /Width:/{w=$2} /Height:/{h=$2} END{printf "%dx%d+%d+%d", w, h, x, y}')
  import -window root "$work/root.png" || fail "no screenshot"
  convert "$work/root.png" -crop "$geo" +repage "$work/$2.png"
  colours=$(convert "$work/$2.png" -format %k info:)
  echo "$2: $geo, $colours colours"
  [ "$colours" -ge "$3" ] || fail "$2 shows only $colours colours"
  [ -n "${KOLBRIN_SHOTS:-}" ] && cp "$work/$2.png" "$KOLBRIN_SHOTS/"
  return 0
}

# With no display server the game says why in one line and fails.
(cd "$data" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "$game" >"$work/out" 2>"$work/err")
status=$?
[ "$status" -eq 1 ] || fail "without a display the exit status is $status, not 1"
[ "$(wc -l < "$work/err")" -eq 1 ] || fail "without a display: $(cat "$work/err")"
echo "no display: status 1, \"$(cat "$work/err")\""

exec 9>"$work/display"
Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 9>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(tr -dc 0-9 < "$work/display")"

(cd "$data" && exec env SDL_AUDIODRIVER=dummy "$game" >"$work/stdout" 2>"$work/stderr") &
game_pid=$!

box=$(wait_window "スクリーン設定")
sleep 0.3  # let the box start reading keys
press "$box" Escape
answered=$(now_ms)
win=$(wait_window "Kolbrin")
echo "window after $(( $(now_ms) - answered )) ms"
xwininfo -id "$win" | grep -q 'Width: 640' || fail "the window is not 640 pixels wide"

sleep 4  # the pictures load (about a second), then the white fade is over after 100 frames
shot "$win" title 64
press "$win" z         # the menu
press "$win" z         # game start: the wipe, then the entry screen
sleep 1.5
shot "$win" entry 64
press "$win" q         # 1P to the computer
press "$win" a         # 3P joins ...
press "$win" a         # ... and starts the match
sleep 5                # the countdown, then play
shot "$win" match 64
press "$win" Escape    # back to the title
sleep 0.3
press "$win" Escape    # quit

for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$game_pid" 2>/dev/null && fail "the game is still running after Esc twice"
wait "$game_pid"
status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
echo "exit status 0"
