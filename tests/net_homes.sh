# Sourced by the tests that put machines behind home routers: namespaces for the
# "internet" (with the coordinator's one public address, 192.0.2.1), two routers that
# NAT with Linux MASQUERADE (`router NS [masquerade options]`) and a home behind each
# (home1 192.168.1.2, home2 192.168.2.2); `in_ns NS COMMAND`. In every namespace a
# guard drops anything addressed outside the test's ranges. The caller defines skip and
# fail; `pids` takes what it starts, `work` is its folder; all is taken down on exit.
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
# A signal ends the test through its exit trap, which ends what the test started.
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
# Programs started in the background go through `ip netns exec` itself, which becomes
# the program: then $! is the program's own id, and the exit trap ends it.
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
