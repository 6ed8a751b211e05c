# Sourced by the shell tests that watch a program's output.
# Waits at most $2 seconds for file $1 to have a line matching $3.
wait_line() {
  local _
  for _ in $(seq $(( $2 * 20 ))); do grep -q -- "$3" "$1" 2>/dev/null && return 0; sleep 0.05; done
  return 1
}
# The pass of the last state hash in recording $1 (or in $1.part while the game still
# writes it): a game writes its recording out every 60 passes as it plays. 0 before the
# first, or without a file.
recorded_pass() {
  local file pass
  for file in "$1" "$1.part"; do
    [ -f "$file" ] || continue
    pass=$(sed -n 's/^h \([0-9]*\) .*/\1/p' "$file" | tail -1)
    echo "${pass:-0}"
    return
  done
  echo 0
}
# Waits at most $3 seconds for recording $1 to reach pass $2: what a test waits for
# when the game must have played so far (a fade over, a countdown done), since a loaded
# machine plays fewer passes a second.
wait_pass() {
  local _
  for _ in $(seq $(( $3 * 10 ))); do [ "$(recorded_pass "$1")" -ge "$2" ] && return 0; sleep 0.1; done
  return 1
}
