#!/usr/bin/env bash
# Links that heal by themselves, on real network paths: host and guest each behind a
# home router of their own (net_homes.sh), joined through the coordinator. In the
# middle of a match the guest's router drops all its traffic for 8 seconds: the guest
# says it is reconnecting and knocks again by itself, the host plays its seat
# meanwhile, and once the link is back the guest is welcomed into its own place and
# plays on, the same game as the host's. Then the guest is killed and started again
# with the same --join: the secret it kept in its state folder takes its place back.
# Usage: net_heal_test.sh COORDINATOR PLAYER (root; skipped, status 77, otherwise)
set -uo pipefail
coordinator=$(readlink -f "$1")
player=$(readlink -f "$2")

skip() { echo "SKIPPED: $*"; exit 77; }
fail() {
  for f in "$work"/*.out; do echo "--- $(basename "$f")"; cat "$f"; done
  echo "FAIL: $*"
  exit 1
}
source "$(dirname "$0")/wait_line.sh"
[ "$(id -u)" -eq 0 ] || skip "network namespaces need root"
command -v ip >/dev/null || skip "no ip (iproute2)"
command -v iptables >/dev/null || skip "no iptables"

source "$(dirname "$0")/net_homes.sh"
source "$(dirname "$0")/same_game.sh"
router "$nat1"
router "$nat2"

# Waits at most $2 seconds for file $1 to have $4 lines matching $3.
wait_count() {
  local _
  for _ in $(seq $(( $2 * 20 ))); do [ "$(grep -c -- "$3" "$1" 2>/dev/null)" -ge "$4" ] && return 0; sleep 0.05; done
  return 1
}
# Waits at most $1 seconds for process $2 to end; its status.
wait_end() {
  local _
  for _ in $(seq $(( $1 * 20 ))); do kill -0 "$2" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$2" 2>/dev/null && { kill -KILL "$2"; echo "process $2 did not end" >&2; }
  wait "$2"
}

port=7778
ip netns exec "$inet" "$coordinator" --port "$port" --relay-ports 40000-40009 >"$work/coordinator.log" 2>&1 &
pids+=($!)
wait_line "$work/coordinator.log" 10 "listening" || fail "the coordinator did not start: $(cat "$work/coordinator.log")"

# The guest is told to stop first: a host that leaves first would end the guest's session.
stop_host="$work/stop-host" stop_guest="$work/stop-guest"
state="$work/guest-state"
ip netns exec "$home1" "$player" --host --port 7777 --coordinator "192.0.2.1:$port" --out "$work/host.hashes" \
  --stop-file "$stop_host" >"$work/host.out" 2>&1 &
host=$!
pids+=("$host")
wait_line "$work/host.out" 10 "^invite code " || fail "the host got no invite code"
code=$(sed -n 's/^invite code //p' "$work/host.out")

start_guest() {  # n
  ip netns exec "$home2" "$player" --join "$code" --coordinator "192.0.2.1:$port" --out "$work/guest$1.hashes" \
    --stop-file "$stop_guest" --state "$state" >"$work/guest$1.out" 2>&1 &
  guest=$!
  pids+=("$guest")
}
start_guest 1
wait_line "$work/guest1.out" 60 "^in the match$" || fail "the guest never reached the match"
wait_line "$work/guest1.out" 60 "^confirmed 300 passes$" || fail "the guest did not play on in the match"

# The guest's link cut: its router forwards nothing either way.
block() { for way in -i -o; do in_ns "$nat2" iptables "$1" FORWARD "$way" lan -j DROP; done; }
block -I
cut_at=$SECONDS
wait_line "$work/guest1.out" 15 "^kolbrin: reconnecting…$" || fail "the guest never said it was reconnecting"
wait_line "$work/host.out" 15 "^kolbrin: machine 2 is away; its seats go to the computer until it is back$" ||
  fail "the host never said the guest was away"
left=$(( 8 - (SECONDS - cut_at) ))
[ "$left" -gt 0 ] && sleep "$left"
block -D
echo "the guest's link was cut for $(( SECONDS - cut_at )) s"
wait_line "$work/guest1.out" 30 "^kolbrin: back in the session (punched)$" || fail "the guest did not come back"
wait_line "$work/host.out" 10 "^kolbrin: machine 2 is back (punched)$" || fail "the host did not seat it again"
played=$(grep -c "^confirmed" "$work/guest1.out")
wait_line "$work/guest1.out" 60 "^confirmed $(( (played + 2) * 300 )) passes$" ||
  fail "the guest did not play on after coming back"

# Killed, and started again with the same --join: its kept secret takes the place back.
secret_file=$(ls "$state"/seat-* 2>/dev/null | grep -v '\.lock$')
[ -n "$secret_file" ] || fail "the guest kept no secret in its state folder"
[ "$(stat -c %a "$secret_file")" = 600 ] || fail "the secret's file is $(stat -c %a "$secret_file")"
kill -KILL "$guest"
wait "$guest" 2>/dev/null
start_guest 2
wait_count "$work/host.out" 40 "^kolbrin: machine 2 is back (punched)$" 2 || fail "the guest started again was not seated"
wait_line "$work/guest2.out" 60 "^confirmed 300 passes$" || fail "the guest started again did not play on"

touch "$stop_guest"
wait_end 30 "$guest"
guest_status=$?
touch "$stop_host"
wait_end 30 "$host"
host_status=$?
for f in host guest1 guest2; do echo "--- $f"; cat "$work/$f.out"; done
[ "$host_status" -eq 0 ] || fail "the host ended with status $host_status"
[ "$guest_status" -eq 0 ] || fail "the guest started again ended with status $guest_status"
grep -q "stopped answering\|is gone" "$work"/*.out && fail "a machine gave up on another"
grep -qi -- "$(cut -c 1-16 "$secret_file")" "$work"/*.out "$work/coordinator.log" && fail "the secret was printed"

# Before the cut and after it, each the same game as the host's at the same passes.
awk -v dir="$work" 'BEGIN { part = "a" } /^$/ { part = "b"; next } { print > (dir "/guest1." part) }' \
  "$work/guest1.hashes"
[ -s "$work/guest1.b" ] || fail "the guest's hashes show no new start"
for part in guest1.a guest1.b guest2.hashes; do
  n=$(same_game "$work/host.hashes" "$work/$part" 300) || fail "$part: $n"
  echo "$part: the same game as the host's for $n passes"
done
