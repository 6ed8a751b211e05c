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

tag="kc$$"
inet="$tag-inet" nat1="$tag-nat1" home1="$tag-home1" nat2="$tag-nat2" home2="$tag-home2"
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  for ns in "$home1" "$home2" "$nat1" "$nat2" "$inet"; do ip netns del "$ns" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
in_ns() { local ns=$1; shift; ip netns exec "$ns" "$@"; }

ip netns add "$inet" 2>/dev/null || skip "cannot make network namespaces here"
for ns in "$nat1" "$home1" "$nat2" "$home2"; do ip netns add "$ns" || fail "ip netns add $ns"; done
for ns in "$inet" "$nat1" "$home1" "$nat2" "$home2"; do in_ns "$ns" ip link set lo up; done

# A veth pair between two namespaces, each end with its address.
wire() {  # ns_a name_a addr_a ns_b name_b addr_b
  ip link add "$2" netns "$1" type veth peer name "$5" netns "$4" || fail "veth $2-$5"
  in_ns "$1" ip addr add "$3" dev "$2" && in_ns "$1" ip link set "$2" up
  in_ns "$4" ip addr add "$6" dev "$5" && in_ns "$4" ip link set "$5" up
}
wire "$inet" i1 198.51.100.1/24 "$nat1" wan 198.51.100.2/24
wire "$inet" i2 203.0.113.1/24 "$nat2" wan 203.0.113.2/24
wire "$nat1" lan 192.168.1.1/24 "$home1" eth0 192.168.1.2/24
wire "$nat2" lan 192.168.2.1/24 "$home2" eth0 192.168.2.2/24
in_ns "$home1" ip route add default via 192.168.1.1
in_ns "$home2" ip route add default via 192.168.2.1
in_ns "$nat1" ip route add default via 198.51.100.1
in_ns "$nat2" ip route add default via 203.0.113.1
for ns in "$inet" "$nat1" "$nat2"; do in_ns "$ns" sysctl -qw net.ipv4.ip_forward=1; done
# The coordinator's one public address, which its answers come from whichever way they go.
in_ns "$inet" ip addr add 192.0.2.1/32 dev lo
in_ns "$inet" ip route replace 198.51.100.0/24 dev i1 src 192.0.2.1
in_ns "$inet" ip route replace 203.0.113.0/24 dev i2 src 192.0.2.1

# The guard: in every namespace, nothing goes out to an address outside the test's.
for ns in "$inet" "$nat1" "$home1" "$nat2" "$home2"; do
  for chain in OUTPUT FORWARD; do
    for allowed in 127.0.0.0/8 192.0.2.0/24 198.51.100.0/24 203.0.113.0/24 192.168.0.0/16; do
      in_ns "$ns" iptables -A "$chain" -d "$allowed" -j ACCEPT
    done
    in_ns "$ns" iptables -A "$chain" -j DROP
  done
done

# A home router: NAT on the way out; from outside only what answers something sent
# from inside. Its iptables rules go before the guard's.
router() {  # ns masquerade-options...
  local ns=$1; shift
  in_ns "$ns" iptables -t nat -F POSTROUTING
  in_ns "$ns" iptables -t nat -A POSTROUTING -o wan -j MASQUERADE "$@"
  in_ns "$ns" iptables -F INPUT
  in_ns "$ns" iptables -A INPUT -i wan -m conntrack --ctstate ESTABLISHED,RELATED -j ACCEPT
  in_ns "$ns" iptables -A INPUT -i wan -j DROP
  in_ns "$ns" iptables -I FORWARD 1 -i wan -m conntrack ! --ctstate ESTABLISHED,RELATED -j DROP
}

port=7778
in_ns "$inet" "$coordinator" --port "$port" --relay-ports 40000-40009 >"$work/coordinator.log" 2>&1 &
pids+=($!)
sleep 0.3

# The guest's hashes from where it joined against the host's from there on: the count of
# passes both played alike, or why not.
same_game() {  # host-hashes guest-hashes
  local first from n
  first=$(head -n 1 "$2")
  from=$(grep -n -m 1 -x -- "$first" "$1" | cut -d: -f1)
  [ -n "$from" ] || { echo "the guest never played what the host did"; return 1; }
  n=$(wc -l <"$2")
  [ $(( $(wc -l <"$1") - from + 1 )) -lt "$n" ] && n=$(( $(wc -l <"$1") - from + 1 ))
  [ "$n" -ge 600 ] || { echo "only $n passes played on both"; return 1; }
  cmp -s <(tail -n +"$from" "$1" | head -n "$n") <(head -n "$n" "$2") ||
    { echo "the machines' games parted: $(cmp <(tail -n +"$from" "$1" | head -n "$n") <(head -n "$n" "$2"))"; return 1; }
  echo "$n"
}

# One session through the coordinator; `route`: how the host must say the guest came.
play() {  # name route host-port (a fresh one: nothing the routers remember of the last)
  local name=$1 route=$2 dir="$work/$1"
  mkdir -p "$dir"
  in_ns "$home1" "$player" --host --port "$3" --coordinator "192.0.2.1:$port" --out "$dir/host.hashes" >"$dir/host.out" 2>&1 &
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
