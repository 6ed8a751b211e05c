# Shared by the window test and the measuring script: an Xvfb display and a game
# window driven with xdotool. Source it: it makes $work, ends the game and Xvfb on
# exit, and fail() prints the game's stderr (kept in $work/stderr).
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
# A signal ends the test through its exit trap, which ends what the test started.
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
fail() { echo "FAIL: $*" >&2; [ -f "$work/stderr" ] && sed 's/^/  game: /' "$work/stderr" >&2; exit 1; }

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Starts Xvfb on a free display and exports DISPLAY; sets xvfb_pid.
start_xvfb() {
  exec 9>"$work/display"
  Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 9>&-
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(tr -dc 0-9 < "$work/display")"
}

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
  local win=$1 key
  shift
  for key in "$@"; do
    xdotool windowfocus "$win" 2>/dev/null
    xdotool keydown --delay 0 "$key" sleep 0.12 keyup --delay 0 "$key"
    sleep 0.15
  done
}
# Answers the question box $1 with key $2. A box on a loaded machine can show before it
# reads keys: the key goes again while the box stays, every 3 s, five times at most.
answer_box() {
  local _ try
  for try in 1 2 3 4 5; do
    press "$1" "$2"
    for _ in $(seq 60); do
      xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' || return 0
      sleep 0.05
    done
  done
  fail "the question box stays after $2 five times"
}
# Answers, windowed, the start-up question of the game $1 (named $2, its output in
# $work/$2.out and .err), which must show within 20 s.
answer_question() {
  local end=$(( $(now_ms) + 20000 )) box=""
  until box=$(find_window "スクリーン設定"); do
    kill -0 "$1" 2>/dev/null || fail "$2 ended before its question: $(cat "$work/$2.out" "$work/$2.err")"
    [ "$(now_ms)" -lt "$end" ] || fail "no question for $2"
    sleep 0.05
  done
  answer_box "$box" Escape
}

# Cuts window $1 out of a root grab into $work/$2.png and checks it is a picture of at
# least $3 colours, not one flat colour; with KOLBRIN_SHOTS set, keeps a copy there
# (named $4, else $2.png).
shot() {
  local geo colours
  geo=$(xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
        /Width:/{w=$2} /Height:/{h=$2} END{printf "%dx%d+%d+%d", w, h, x, y}')
  import -window root "$work/root.png" || fail "no screenshot"
  convert "$work/root.png" -crop "$geo" +repage "$work/$2.png"
  colours=$(convert "$work/$2.png" -format %k info:)
  echo "$2: $geo, $colours colours"
  [ "$colours" -ge "$3" ] || fail "$2 shows only $colours colours"
  [ -n "${KOLBRIN_SHOTS:-}" ] && cp "$work/$2.png" "$KOLBRIN_SHOTS/${4:-$2.png}"
  return 0
}

# True once the game has ended, waiting at most $1 seconds.
game_ends_within() {
  local _
  for _ in $(seq $(( $1 * 20 ))); do kill -0 "$game_pid" 2>/dev/null || return 0; sleep 0.05; done
  ! kill -0 "$game_pid" 2>/dev/null
}
# Sets $status to the ended game's exit status.
reap_game() {
  wait "$game_pid"
  status=$?
  game_pid=""
}
