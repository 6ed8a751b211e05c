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

# One try: where to be when the display goes (title, wipe, match) and how (server,
# client, window).
try() {
  local at=$1 how=$2 win status lines
  rm -f "$work/display" "$work/stderr"
  start_xvfb
  (cd "$data" && exec env SDL_AUDIODRIVER=dummy "$game" >"$work/stdout" 2>"$work/stderr") &
  game_pid=$!
  answer_box "$(wait_window "スクリーン設定")" Escape
  win=$(wait_window "Kolbrin")
  sleep 2.5  # the white fade
  case $at in
    title) sleep 0.5 ;;
    wipe) press "$win" z z; sleep 0.2 ;;
    match) press "$win" z z; sleep 1.5; press "$win" q a a; sleep 5 ;;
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
