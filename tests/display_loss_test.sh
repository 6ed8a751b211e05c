#!/usr/bin/env bash
# The real binary loses its display: the X server dies, another program kills the game's
# connection (xdotool windowkill) or destroys its window (xdotool windowclose), on the
# title, in a wipe and in a match. Every time the game must end with exit status 1 and
# one line on stderr, never a crash.
# Usage: display_loss_test.sh GAME DATA_DIR
set -uo pipefail
game=$(readlink -f "$1")
data=$2
source "$(dirname "$0")/../scripts/xsession.sh"
source "$(dirname "$0")/wait_line.sh"

rec="$work/loss.replay"
# Waits for the game to play $1 passes more.
passes() {
  wait_pass "$rec" $(( $(recorded_pass "$rec") + $1 )) 60 || fail "the game played only to pass $(recorded_pass "$rec")"
}

# One try: where to be when the display goes (title, wipe, match) and how (server,
# client, window).
try() {
  local at=$1 how=$2 win status lines
  rm -f "$work/display" "$work/stderr" "$rec" "$rec.part"
  start_xvfb
  # Recorded only to see how far it has played: a loaded machine plays fewer passes a second.
  (cd "$data" && exec env SDL_AUDIODRIVER=dummy "$game" --record "$rec" >"$work/stdout" 2>"$work/stderr") &
  game_pid=$!
  # A box that never shows ends the test at once (fail inside $(...) ends only that
  # shell); a loaded machine may take a while to show it.
  local box
  box=$(wait_window "スクリーン設定" 60) || exit 1
  answer_box "$box" Escape
  win=$(wait_window "Kolbrin")
  passes 150  # the white fade
  case $at in
    title) ;;
    wipe) press "$win" z z; sleep 0.2 ;;  # inside the wipe, or at worst just before it
    match) press "$win" z z; passes 90; press "$win" q a a; passes 300 ;;
  esac
  case $how in
    server) kill "$xvfb_pid" ;;
    client) xdotool windowkill "$win" ;;
    window) xdotool windowclose "$win" ;;
  esac
  game_ends_within 10 || fail "$at/$how: the game still runs without its display"
  reap_game
  lines=$(wc -l < "$work/stderr")
  [ "$status" -eq 1 ] && [ "$lines" -eq 1 ] ||
    fail "$at/$how: exit status $status and $lines lines on stderr, not 1 and 1"
  echo "$at/$how: status 1, \"$(cat "$work/stderr")\""
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
}

for round in 1 2; do
  for at in title wipe match; do
    for how in server client window; do try "$at" "$how"; done
  done
done
