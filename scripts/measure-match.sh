#!/usr/bin/env bash
# Plays a whole match in a real window under Xvfb and reports what a player would feel:
# the time from the start-up answer to the first title frame, the match frames that
# missed their 60 Hz deadline, and the peak memory of the session.
# Usage: scripts/measure-match.sh [MINUTES 1-10]   (default 10; builds first)
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-10}
[[ "$minutes" =~ ^([1-9]|10)$ ]] || { echo "usage: $0 [MINUTES 1-10]" >&2; exit 2; }

./scripts/build.sh --target kolbrin kolbrin_data >/dev/null
game=$(readlink -f build/game/kolbrin)
source scripts/xsession.sh

start_xvfb
(cd build/data && exec env SDL_AUDIODRIVER=dummy KOLBRIN_FRAME_STATS=1 "$game" >"$work/stdout" 2>"$work/stderr") &
game_pid=$!

box=$(wait_window "スクリーン設定")
sleep 0.3
press "$box" Escape
win=$(wait_window "Kolbrin")
sleep 2.5                                 # the white fade
press "$win" z Down Down z                # menu, options
sleep 1.5
press "$win" Left Left                    # 1:00 at the least ...
for _ in $(seq 2 "$minutes"); do press "$win" Right; done   # ... up to the chosen length
press "$win" z                            # back to the title
sleep 1.5
press "$win" Up Up z                      # game start
sleep 1.5
press "$win" comma q w e comma            # 4P joins, three computers, start
echo "playing a $minutes-minute match with three computers ..."
sleep $(( minutes * 60 + 3 + 15 ))        # countdown, play, the tally and its fanfare
peak=$(awk '/VmHWM/ {print $2}' "/proc/$game_pid/status")
press "$win" Escape
sleep 0.3
press "$win" Escape
wait "$game_pid" || fail "exit status $?"
game_pid=""
cat "$work/stderr"
echo "peak memory (VmHWM): $(( peak / 1024 )) MB"
