#!/usr/bin/env bash
# A direct invite code, with no coordinator anywhere, in three network namespaces made
# here (nothing else is touched, and nothing they send can leave them), laid out as the
# port mapping's test lays them out:
#
#   home 192.168.77.2 ── 192.168.77.1 router 203.0.113.1 ── internet 203.0.113.10 (STUN)
#                                     (+ 198.18.0.1, "public")      203.0.113.20 (guests)
#
# The router runs Debian's miniupnpd (NAT-PMP), which learns its public address
# 198.18.0.1 by STUN. The host is started with --coordinator naming an address where no
# coordinator runs:
# 1. it says `reachable at 198.18.0.1:PORT`, then the direct invite code and the watch
#    invite code (three groups of six, the session codes last), and remembers the
#    coordinator in its settings file;
# 2. a guest on the internet joins with the invite code alone (no coordinator, none
#    remembered) and the host lets it in; a third machine watches with the watch code;
# 3. the host started again without --coordinator asks the remembered one;
# 4. a host on the router itself, with the public address on its own interface and no
#    mapping, gives its code at once, and a guest joins with it.
# Skipped (77) without root, namespaces, nftables or miniupnpd.
# Usage: direct_invite_netns_test.sh GAME DATA_DIR NET_PROBE
set -uo pipefail
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "network namespaces need root"
for tool in ip nft miniupnpd Xvfb xdotool; do
  command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin:/sbin command -v "$tool" >/dev/null ||
    skip "no $tool (scripts/install-deps.sh installs it)"
done
export PATH=$PATH:/usr/sbin:/sbin
miniupnpd --version 2>&1 | grep -q nftables || skip "miniupnpd here is not the nftables one (miniupnpd-nftables)"
game=$(readlink -f "$1")
data=$2
probe=$(readlink -f "$3")
started=$(date +%s)

home=kolbrin-dhome-$$
router=kolbrin-drouter-$$
internet=kolbrin-dinet-$$
lan=192.168.77
wan=203.0.113
public=198.18.0.1
host_ip=$lan.2
stun_ip=$wan.10
guest_ip=$wan.20
nobody=$stun_ip:7778  # no coordinator listens there
table=kolbrin_upnp

source "$(dirname "$0")/../scripts/xsession.sh"
source "$(dirname "$0")/wait_line.sh"
pids=()
teardown() {
  local ns pid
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
  in_ns "$ns" nft -f - <<EOF2 || skip "nftables is not available in a namespace here"
table inet kolbrin_guard {
  set ours { type ipv4_addr; flags interval; elements = { 127.0.0.0/8, $lan.0/24, $wan.0/24, $public, 224.0.0.0/4 } }
  chain out { type filter hook output priority -10; policy accept; meta nfproto ipv6 drop; ip daddr != @ours drop; }
  chain through { type filter hook forward priority -10; policy accept; meta nfproto ipv6 drop; ip daddr != @ours drop; }
}
EOF2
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
in_ns "$router" nft -f - <<EOF2 || fail "the router's nftables rules"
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
EOF2
ip netns exec "$internet" "$probe" stun "$stun_ip" 3478 "$public" 170 >"$work/stun.log" 2>&1 &
pids+=($!)
wait_line "$work/stun.log" 5 "answering" || fail "the STUN responder did not start: $(cat "$work/stun.log")"
cat >"$work/miniupnpd.conf" <<EOF2
ext_ifname=wan0
listening_ip=lan0
port=0
enable_natpmp=yes
enable_upnp=no
ext_perform_stun=yes
ext_stun_host=$stun_ip
ext_stun_port=3478
secure_mode=yes
system_uptime=no
clean_ruleset_interval=0
uuid=4b1e0c2a-7d3f-4e55-9a61-0c0ffee17018
upnp_table_name=$table
upnp_nat_table_name=$table
upnp_forward_chain=miniupnpd
upnp_nat_chain=prerouting_miniupnpd
upnp_nat_postrouting_chain=postrouting_miniupnpd
allow 1024-65535 $lan.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
EOF2
ip netns exec "$router" miniupnpd -f "$work/miniupnpd.conf" -d -4 -P "$work/miniupnpd.pid" >"$work/miniupnpd.log" 2>&1 &
pids+=($!)
wait_line "$work/miniupnpd.log" 15 "Port forwarding is now enabled" ||
  fail "miniupnpd did not learn a public address by STUN: $(tail -20 "$work/miniupnpd.log")"

# Starts a game in namespace $1 with output to $work/$2.out, the rest its arguments, its
# settings in $work/config-$2 and no coordinator from the environment; sets $started_pid.
start_game() {
  local ns=$1 name=$2
  shift 2
  (cd "$data" && exec ip netns exec "$ns" env -u KOLBRIN_COORDINATOR SDL_AUDIODRIVER=dummy \
     XDG_STATE_HOME="$work/state-$name" XDG_CONFIG_HOME="$work/config-${config_of:-$name}" \
     "$game" "$@" >"$work/$name.out" 2>"$work/$name.err") &
  started_pid=$!
  pids+=("$started_pid")
}
answer_question() {
  local end=$(( $(now_ms) + 20000 )) box=""
  until box=$(find_window "スクリーン設定"); do
    kill -0 "$1" 2>/dev/null || fail "$2 ended before its question: $(cat "$work/$2.out" "$work/$2.err")"
    [ "$(now_ms)" -lt "$end" ] || fail "no question for $2"
    sleep 0.05
  done
  answer_box "$box" Escape
}
end_game() {
  kill -TERM "$1"
  for _ in $(seq 200); do kill -0 "$1" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$1" 2>/dev/null && fail "$2 does not end on SIGTERM"
  wait "$1"
  local status=$?
  [ "$status" -eq 0 ] || fail "$2 ends with status $status: $(cat "$work/$2.err")"
}
group='[A-Z2-9]\{6\}'

start_xvfb
port=$(( 20000 + $$ % 20000 ))

# --- 1. The host: mapped, its direct invite codes, the coordinator remembered --------------
start_game "$home" host --host --port "$port" --coordinator "$nobody"
host_pid=$started_pid
game_pid=$host_pid  # the one wait_window watches
# Saved as soon as the host has its port, before its question.
wait_line "$work/host.out" 10 "^hosting on port" || fail "the host did not start: $(cat "$work/host.out" "$work/host.err")"
wait_line "$work/config-host/kolbrin/online.conf" 5 "^coordinator=$nobody\$" ||
  fail "the coordinator is not remembered: $(cat "$work/config-host/kolbrin/online.conf" 2>&1)"
[ -z "$(find "$work/config-host" -perm -o+w)" ] || fail "the settings can be written by anyone"
# The codes come once the game runs, as the coordinator's do.
answer_question "$host_pid" host
wait_window "Kolbrin" >/dev/null
wait_line "$work/host.out" 15 "^invite code $group-$group-$group\$" ||
  fail "the host made no direct invite code: $(cat "$work/host.out" "$work/host.err")"
invite=$(sed -n "s/^invite code \($group-$group-$group\)\$/\1/p" "$work/host.out" | head -1)
wait_line "$work/host.out" 5 "^watch invite code $group-$group-$group\$" || fail "no watch invite code: $(cat "$work/host.out")"
watch_invite=$(sed -n "s/^watch invite code \($group-$group-$group\)\$/\1/p" "$work/host.out" | head -1)
say "host: $(grep -m1 reachable "$work/host.out"); invite code $invite, watch invite code $watch_invite"
read -r code watch_code < <(sed -n 's/^hosting on port [0-9]*, code \([A-Z2-9]\{6\}\), watch code \([A-Z2-9]\{6\}\)$/\1 \2/p' "$work/host.out")
[ "${invite##*-}" = "$code" ] && [ "${watch_invite##*-}" = "$watch_code" ] ||
  fail "the invite codes do not end in the session codes: $(cat "$work/host.out")"
# The mapping is said first: the code is made from it.
[ "$(grep -n -m1 'reachable at' "$work/host.out" | cut -d: -f1)" -lt "$(grep -n -m1 '^invite code' "$work/host.out" | cut -d: -f1)" ] ||
  fail "the invite code came before the mapping: $(cat "$work/host.out")"
# The title's corner shows them (KOLBRIN_SHOTS=FOLDER keeps the picture).
host_window=$(xdotool search --all --pid "$host_pid" --name '^Kolbrin$' 2>/dev/null | head -1)
[ -n "$host_window" ] || fail "no window of the host's"
shot "$host_window" host-corner 16 direct-invite-corner.png >/dev/null

# --- 2. A guest and a watcher with the codes alone -------------------------------------------
start_game "$internet" guest --join "$(echo "$invite" | tr A-Z a-z)"
guest_pid=$started_pid
answer_question "$guest_pid" guest
wait_line "$work/host.out" 20 "machine 2 joined" ||
  fail "the guest did not join: host $(cat "$work/host.out"); guest $(cat "$work/guest.out" "$work/guest.err")"
grep -q "^joining $public port [0-9]*$" "$work/guest.out" || fail "the guest's first line: $(head -1 "$work/guest.out")"
say "guest: $(head -1 "$work/guest.out"); host: $(grep -m1 'machine 2 joined' "$work/host.out")"
start_game "$internet" watcher --watch "$watch_invite"
watcher_pid=$started_pid
answer_question "$watcher_pid" watcher
wait_line "$work/host.out" 20 "a machine is watching" ||
  fail "the watcher did not come in: host $(cat "$work/host.out"); watcher $(cat "$work/watcher.out" "$work/watcher.err")"
say "host: $(grep -m1 'a machine is watching' "$work/host.out")"
[ ! -e "$work/config-guest" ] && [ ! -e "$work/config-watcher" ] || fail "a guest that named no coordinator saved one"
end_game "$watcher_pid" watcher
end_game "$guest_pid" guest
end_game "$host_pid" host
game_pid=""

# --- 3. The host again, with no --coordinator: the remembered one is asked -------------------
config_of=host start_game "$home" again --host --port "$(( port + 1 ))"
again_pid=$started_pid
answer_question "$again_pid" again
wait_line "$work/again.out" 20 "^the coordinator does not answer" ||
  fail "the host did not ask the remembered coordinator: $(cat "$work/again.out" "$work/again.err")"
say "the host started again asks the remembered coordinator: $(grep -m1 '^the coordinator' "$work/again.out")"
end_game "$again_pid" again

# --- 4. A public address of its own: the code at once, no router asked -----------------------
# Its answers come from the public address, as on a machine that has only that one.
in_ns "$router" ip route replace "$wan.0/24" dev wan0 src "$public"
start_game "$router" own --host --port "$(( port + 2 ))" --no-map
own_pid=$started_pid
wait_line "$work/own.out" 10 "^invite code " || fail "the host made no invite code: $(cat "$work/own.out" "$work/own.err")"
own_invite=$(sed -n "s/^invite code \($group-$group-$group\)\$/\1/p" "$work/own.out" | head -1)
[ -n "$own_invite" ] || fail "the host's invite code: $(cat "$work/own.out")"
# The code came before its question was answered: nothing to wait for.
answer_question "$own_pid" own
start_game "$internet" visitor --join "$own_invite"
visitor_pid=$started_pid
answer_question "$visitor_pid" visitor
wait_line "$work/own.out" 20 "machine 2 joined" ||
  fail "the guest did not join the host with a public address: $(cat "$work/own.out" "$work/visitor.out" "$work/visitor.err")"
say "host with its own public address: invite code $own_invite; $(head -1 "$work/visitor.out")"
end_game "$visitor_pid" visitor
end_game "$own_pid" own
echo "direct_invite_netns_test: passed in $(( $(date +%s) - started )) s"
