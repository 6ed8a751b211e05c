# Sourced by the shell tests that watch a program's output.
# Waits at most $2 seconds for file $1 to have a line matching $3.
wait_line() {
  local _
  for _ in $(seq $(( $2 * 20 ))); do grep -q -- "$3" "$1" 2>/dev/null && return 0; sleep 0.05; done
  return 1
}
