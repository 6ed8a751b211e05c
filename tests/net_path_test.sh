#!/usr/bin/env bash
# Host and guest each behind a home router of their own, a coordinator on the
# "internet" between them, all in network namespaces this test makes: the routers NAT
# with Linux MASQUERADE and drop what nobody inside asked for, as home routers do. With
# routers that keep a socket's port, the players punch a hole and play over it; where
# the guest's router gives every destination a new port, punching cannot work and the
# relay carries the session. Either way, both machines play a whole session, title to
# tally and back, with the same game state at every confirmed pass.
#
# The namespaces have no link to this machine's own network, and each drops anything
# addressed outside the test's ranges: nothing can leave for a real address.
# Usage: net_path_test.sh COORDINATOR PLAYER (root; skipped, status 77, otherwise)
set -uo pipefail
coordinator=$(readlink -f "$1")
player=$(readlink -f "$2")

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "$0")/wait_line.sh"
[ "$(id -u)" -eq 0 ] || skip "network namespaces need root"
command -v ip >/dev/null || skip "no ip (iproute2)"
command -v iptables >/dev/null || skip "no iptables"

source "$(dirname "$0")/net_homes.sh"
source "$(dirname "$0")/same_game.sh"

port=7778
ip netns exec "$inet" "$coordinator" --port "$port" --relay-ports 40000-40009 >"$work/coordinator.log" 2>&1 &
pids+=($!)
wait_line "$work/coordinator.log" 10 "listening" || fail "the coordinator did not start: $(cat "$work/coordinator.log")"

# One session through the coordinator; `route`: how the host must say the guest came.
play() {  # name route host-port (a fresh one: nothing the routers remember of the last)
  local name=$1 route=$2 dir="$work/$1"
  mkdir -p "$dir"
  ip netns exec "$home1" "$player" --host --port "$3" --coordinator "192.0.2.1:$port" --out "$dir/host.hashes" >"$dir/host.out" 2>&1 &
  local host=$!
  pids+=("$host")
  wait_line "$dir/host.out" 10 "^invite code " || fail "$name: the host got no invite code: $(cat "$dir/host.out")"
  local code
  code=$(sed -n 's/^invite code //p' "$dir/host.out")
  in_ns "$home2" "$player" --join "$code" --coordinator "192.0.2.1:$port" --out "$dir/guest.hashes" \
    >"$dir/guest.out" 2>&1
  local guest_status=$?
  [ "$guest_status" -eq 0 ] || kill -TERM "$host" 2>/dev/null
  wait "$host"
  local host_status=$?
  echo "--- $name: host"; cat "$dir/host.out"
  echo "--- $name: guest"; cat "$dir/guest.out"
  [ "$host_status" -eq 0 ] || fail "$name: the host ended with status $host_status"
  [ "$guest_status" -eq 0 ] || fail "$name: the guest ended with status $guest_status"
  if ! grep -q "^kolbrin: machine 2 joined ($route)" "$dir/host.out"; then
    for ns in "$nat1" "$nat2"; do echo "--- what $ns's NAT remembers"; in_ns "$ns" cat /proc/net/nf_conntrack 2>/dev/null; done
    fail "$name: the guest did not join $route"
  fi
  grep -q "^reached the host ($route)" "$dir/guest.out" || fail "$name: the guest did not reach the host $route"
  local n
  n=$(same_game "$dir/host.hashes" "$dir/guest.hashes") || fail "$name: $n"
  echo "$name: $route, the same game on both machines for $n passes"
}

router "$nat1"
router "$nat2"
play punched punched 7777

router "$nat2" --random-fully
play relayed "via relay" 7779

echo "--- coordinator"; cat "$work/coordinator.log"
grep -q "relays between" "$work/coordinator.log" || fail "the coordinator never relayed"
grep -q "opened a relay on port 4000[0-9]$" "$work/coordinator.log" || fail "the relay is not in its port range"
