# Sourced by the shell tests of a host behind a home router with UPnP: three network
# namespaces (home, router with NAT and the chains miniupnpd fills, internet) with a
# guard in each that drops anything for an address outside the test's own, and their
# teardown. Needs home, router, internet, lan, wan, public, host_ip, stun_ip, guest_ip
# and table set, and xsession.sh sourced; what the test starts goes into pids.
pids=()
teardown() {
  local ns pid
  declare -F before_teardown >/dev/null && before_teardown
  for pid in $game_pid "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for ns in $home $router $internet; do
    # Only what this test started can be in its namespaces.
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null; done
  done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  for ns in $home $router $internet; do ip netns del "$ns" 2>/dev/null; done
  [ -n "${KOLBRIN_KEEP:-}" ] && cp -r "$work" "$KOLBRIN_KEEP"
  cleanup
}
trap teardown EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
in_ns() { local ns=$1; shift; ip netns exec "$ns" "$@"; }
say() { echo "[$(( $(date +%s) - started )) s] $*"; }

# --- The three namespaces -------------------------------------------------------------
ip netns add "$home" 2>/dev/null || skip "network namespaces are not available here"
ip netns add "$router" && ip netns add "$internet" || fail "cannot make the namespaces"
ip link add eth0 netns "$home" type veth peer name lan0 netns "$router" &&
  ip link add wan0 netns "$router" type veth peer name eth0 netns "$internet" ||
  skip "veth pairs between namespaces are not available here"
for ns in $home $router $internet; do
  in_ns "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1 2>/dev/null
  in_ns "$ns" ip link set lo up
  # The guard: nothing leaves for an address outside the test's own.
  in_ns "$ns" nft -f - <<EOF || skip "nftables is not available in a namespace here"
table inet kolbrin_guard {
  set ours { type ipv4_addr; flags interval; elements = { 127.0.0.0/8, $lan.0/24, $wan.0/24, $public, 224.0.0.0/4 } }
  chain out { type filter hook output priority -10; policy accept; meta nfproto ipv6 drop; ip daddr != @ours drop; }
  chain through { type filter hook forward priority -10; policy accept; meta nfproto ipv6 drop; ip daddr != @ours drop; }
}
EOF
done
in_ns "$home" ip addr add "$host_ip/24" dev eth0
in_ns "$home" ip link set eth0 up
in_ns "$home" ip route add default via "$lan.1"
in_ns "$router" ip addr add "$lan.1/24" dev lan0
in_ns "$router" ip addr add "$wan.1/24" dev wan0
in_ns "$router" ip addr add "$public/32" dev wan0
in_ns "$router" ip link set lan0 up
in_ns "$router" ip link set wan0 up
in_ns "$router" sysctl -qw net.ipv4.ip_forward=1
in_ns "$internet" ip addr add "$stun_ip/24" dev eth0
in_ns "$internet" ip addr add "$guest_ip/24" dev eth0
in_ns "$internet" ip link set eth0 up
in_ns "$internet" ip route add "$public/32" via "$wan.1"
# The router's NAT and the chains miniupnpd fills (as Debian's nft_init.sh makes them:
# forwarded traffic is dropped but for what miniupnpd and these rules accept).
in_ns "$router" nft -f - <<EOF || fail "the router's nftables rules"
table inet $table {
  chain forward {
    type filter hook forward priority 0; policy drop;
    jump miniupnpd
    ct state established,related accept
    iifname "lan0" oifname "wan0" accept
  }
  chain miniupnpd { }
  chain prerouting { type nat hook prerouting priority -100; policy accept; jump prerouting_miniupnpd; }
  chain postrouting {
    type nat hook postrouting priority 100; policy accept;
    jump postrouting_miniupnpd
    oifname "wan0" masquerade
  }
  chain prerouting_miniupnpd { }
  chain postrouting_miniupnpd { }
}
EOF
