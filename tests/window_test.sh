#!/usr/bin/env bash
# The real binary in a real X window: answer the start-up question with No, look at
# the title, the entry screen and a match, quit with Esc twice, and replay what was
# recorded headless. Then once more with no display server at all.
# Usage: window_test.sh GAME DATA_DIR
set -uo pipefail
game=$(readlink -f "$1")
data=$2
source "$(dirname "$0")/../scripts/xsession.sh"
source "$(dirname "$0")/wait_line.sh"

# With no display server the game says why in one line and fails.
(cd "$data" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "$game" >"$work/out" 2>"$work/err")
status=$?
[ "$status" -eq 1 ] || fail "without a display the exit status is $status, not 1"
[ "$(wc -l < "$work/err")" -eq 1 ] || fail "without a display: $(cat "$work/err")"
echo "no display: status 1, \"$(cat "$work/err")\""

start_xvfb

(cd "$data" && exec env SDL_AUDIODRIVER=dummy "$game" --record "$work/session.replay" >"$work/stdout" 2>"$work/stderr") &
game_pid=$!

box=$(wait_window "スクリーン設定")
answer_box "$box" Escape
answered=$(now_ms)
win=$(wait_window "Kolbrin")
echo "window after $(( $(now_ms) - answered )) ms"
xwininfo -id "$win" | grep -q 'Width: 640' || fail "the window is not 640 pixels wide"

# Waits for the game to play $1 passes more (its recording shows how far it is).
play_on() {
  wait_pass "$work/session.replay" $(( $(recorded_pass "$work/session.replay") + $1 )) 60 ||
    fail "the game played only to pass $(recorded_pass "$work/session.replay")"
}

play_on 120  # the white fade is over after 100 frames; decide works from then on
shot "$win" title 64
press "$win" z         # the menu
press "$win" z         # game start: the wipe, then the entry screen
play_on 90
shot "$win" entry 64
press "$win" q         # 1P to the computer
press "$win" a         # 3P joins ...
press "$win" a         # ... and starts the match
play_on 300            # the countdown, then play
shot "$win" match 64
# A window of another shape letterboxes the picture: 960 x 540 (16:9, inside the
# display) holds it at 720 x 540 with 120 black columns either side.
xdotool windowmove "$win" 0 0 windowsize "$win" 960 540
play_on 30
shot "$win" wide 64
xwininfo -id "$win" | grep -q 'Width: 960' || fail "the window did not take 960 x 540"
for edge in 110x540+0+0 110x540+850+0; do
  bar=$(convert "$work/wide.png" -crop "$edge" +repage -format '%k %[fx:maxima.intensity]' info:)
  [ "$bar" = "1 0" ] || fail "the picture is stretched, not letterboxed ($edge: $bar)"
done
middle=$(convert "$work/wide.png" -crop 700x520+130+10 +repage -format %k info:)
[ "$middle" -ge 64 ] || fail "the letterboxed picture shows only $middle colours"
xdotool windowsize "$win" 640 480
press "$win" Escape    # back to the title
# Then Esc to quit. A loaded machine can be slow enough to miss a press, so one more
# comes while the game still runs (back to the title again, then quit).
for _ in 1 2 3 4; do
  sleep 0.3
  press "$win" Escape
  game_ends_within 2 && break
done
game_ends_within 0 || fail "the game is still running after Esc four times"
reap_game
[ "$status" -eq 0 ] || fail "exit status $status"
echo "exit status 0"

# What the window played, with its real timing, comes out the same without a window.
(cd "$data" && "$game" --replay "$work/session.replay" --headless >"$work/replay.out" 2>"$work/replay.err")
status=$?
[ "$status" -eq 0 ] || fail "the headless replay of the session exits $status: $(cat "$work/replay.err")"
echo "replayed headless: $(grep -c '^h ' "$work/session.replay") state hashes agree, $(wc -c < "$work/session.replay") bytes"
