#!/usr/bin/env bash
# A host behind a home router, a guest on the internet, in three network namespaces
# made here (nothing else is touched, and nothing they send can leave them):
#
#   home 192.168.77.2 ── 192.168.77.1 router 203.0.113.1 ── internet 203.0.113.10 (STUN)
#                                     (+ 198.18.0.1, "public")      203.0.113.20 (guest)
#
# The router runs Debian's miniupnpd (NAT-PMP and UPnP-IGD) with this test's own
# configuration and nftables ruleset, and NATs the home side (masquerade). Its outside
# interface has a documentation address, which miniupnpd refuses to forward for; it
# learns its "public" address, 198.18.0.1 (of the block kept for testing network
# devices, which miniupnpd takes), from the STUN responder the test runs, as a router
# behind a 1:1 NAT would. It lives on the router only, and a guard in every namespace
# drops whatever is sent to an address outside these ranges.
#
# 1. NAT-PMP: `kolbrin --host` says `reachable at 198.18.0.1:PORT`, the router holds the
#    mapping (asked for a 4 s lease here, renewed every 2 s), a guest on the internet
#    joins 198.18.0.1:PORT directly and plays a whole one-minute match from both machines'
#    keys, title to tally (the sanitizers' build: to player entry; both recordings
#    replay to the same state hashes) until the host ends on SIGTERM; then the
#    mapping is gone: not in the router's rules, and a datagram from a fresh source
#    port no longer reaches the home side.
# 1b. SIGHUP (the terminal closed): the host ends as on SIGTERM, its mapping removed.
# 2. No router that maps, and a router that refuses: one line says so, and the host
#    plays on as before.
# 2c. UPnP, a router that lets a machine map for others (secure_mode off): while the
#    host plays, its mapping goes and another machine on the LAN maps the same outside
#    port (as after a lease that lapsed); the host ends and leaves that one alone.
# 3. UPnP-IGD alone (NAT-PMP off): the host maps and renews; the display is lost (Xvfb ends)
#    and the mapping is gone all the same.
#
# The games run in real windows on one Xvfb started outside the namespaces (-nolisten
# tcp: they reach it through its socket file). Skipped (77) without root, namespaces,
# nftables or miniupnpd.
# With KOLBRIN_KEEP=FOLDER set, the logs (miniupnpd's, each game's output) are copied there.
# Usage: port_map_netns_test.sh GAME DATA_DIR NET_PROBE
set -uo pipefail
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "network namespaces need root"
for tool in ip nft miniupnpd upnpc Xvfb xdotool; do
  command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin:/sbin command -v "$tool" >/dev/null ||
    skip "no $tool (scripts/install-deps.sh installs it)"
done
export PATH=$PATH:/usr/sbin:/sbin
miniupnpd --version 2>&1 | grep -q nftables || skip "miniupnpd here is not the nftables one (miniupnpd-nftables)"
game=$(readlink -f "$1")
data=$2
probe=$(readlink -f "$3")
# "whole": a whole match through the mapping; anything else (the sanitizers' build, many
# times slower) only the way to player entry.
whole=${4:-whole}
started=$(date +%s)

home=kolbrin-home-$$
router=kolbrin-router-$$
internet=kolbrin-inet-$$
lan=192.168.77
wan=203.0.113
public=198.18.0.1
host_ip=$lan.2
stun_ip=$wan.10
guest_ip=$wan.20
table=kolbrin_upnp
lease=4  # seconds: the host renews every 2 s (KOLBRIN_MAP_LEASE)

source "$(dirname "$0")/../scripts/xsession.sh"
source "$(dirname "$0")/wait_line.sh"
export XDG_CONFIG_HOME="$work/config"  # no coordinator remembered from the player's own runs
guest_pid=""
upnpd_pid=""
stun_pid=""
teardown() {
  local ns pid
  for pid in $game_pid $guest_pid $upnpd_pid $stun_pid; do kill "$pid" 2>/dev/null; done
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
# Started straight by `ip netns exec`, which becomes the program: $! is the program's own.
ip netns exec "$internet" "$probe" stun "$stun_ip" 3478 "$public" 170 >"$work/stun.log" 2>&1 &
stun_pid=$!
wait_line "$work/stun.log" 5 "answering" || fail "the STUN responder did not start: $(cat "$work/stun.log")"

# Starts miniupnpd on the router; $1: yes or no for NAT-PMP; $2: "deny" to refuse every
# mapping; $3: "open" to let a machine map ports for another. It logs to $work/miniupnpd.log.
start_upnpd() {
  [ -f "$work/miniupnpd.log" ] && cat "$work/miniupnpd.log" >>"$work/miniupnpd-before.log"
  cat >"$work/miniupnpd.conf" <<EOF
ext_ifname=wan0
listening_ip=lan0
port=0
enable_natpmp=$1
enable_upnp=yes
ext_perform_stun=yes
ext_stun_host=$stun_ip
ext_stun_port=3478
secure_mode=$([ "${3:-}" = open ] && echo no || echo yes)
system_uptime=no
notify_interval=60
clean_ruleset_interval=0
uuid=4b1e0c2a-7d3f-4e55-9a61-0c0ffee17017
upnp_table_name=$table
upnp_nat_table_name=$table
upnp_forward_chain=miniupnpd
upnp_nat_chain=prerouting_miniupnpd
upnp_nat_postrouting_chain=postrouting_miniupnpd
$([ "${2:-}" = deny ] || echo "allow 1024-65535 $lan.0/24 1024-65535")
deny 0-65535 0.0.0.0/0 0-65535
EOF
  : >"$work/miniupnpd.log"
  ip netns exec "$router" miniupnpd -f "$work/miniupnpd.conf" -d -4 -P "$work/miniupnpd.pid" >"$work/miniupnpd.log" 2>&1 &
  upnpd_pid=$!
  wait_line "$work/miniupnpd.log" 15 "HTTP listening on port" ||
    fail "miniupnpd did not start: $(tail -20 "$work/miniupnpd.log")"
  grep -q "Port forwarding is now enabled" "$work/miniupnpd.log" ||
    fail "miniupnpd did not learn a public address by STUN: $(tail -20 "$work/miniupnpd.log")"
}
stop_upnpd() {
  kill "$upnpd_pid" 2>/dev/null
  for _ in $(seq 100); do kill -0 "$upnpd_pid" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$upnpd_pid" 2>/dev/null
  wait "$upnpd_pid" 2>/dev/null
  upnpd_pid=""
}
# Waits at most $2 seconds for miniupnpd to have logged the line $1 at least $3 times.
wait_logged() {
  local end=$(( $(now_ms) + $2 * 1000 ))
  until [ "$(grep -c -- "$1" "$work/miniupnpd.log")" -ge "$3" ]; do
    [ "$(now_ms)" -lt "$end" ] || return 1
    sleep 0.1
  done
}
# The router's forwarding rule for outside port $1, if any: its chain read whole (a read
# that fails is tried again), and the rule waited for up to 3 s when $2 is "wait".
mapped() {
  local end=$(( $(now_ms) + 3000 )) read=0
  while :; do
    if in_ns "$router" nft list chain inet "$table" prerouting_miniupnpd >"$work/rules" 2>&1 &&
       grep -q "chain prerouting_miniupnpd" "$work/rules"; then
      read=1
      grep -q "dport $1 " "$work/rules" && return 0
      [ "${2:-}" = wait ] || return 1
    fi
    if [ "$(now_ms)" -ge "$end" ]; then
      [ "$read" -eq 1 ] && return 1
      fail "cannot read the router's rules: $(cat "$work/rules")"
    fi
    sleep 0.1
  done
}

# Starts a game in namespace $1 with output to $work/$2.out, the rest its arguments;
# sets $started_pid. The question box is answered No, and its window waited for.
start_game() {
  local ns=$1 name=$2
  shift 2
  (cd "$data" && exec ip netns exec "$ns" env SDL_AUDIODRIVER=dummy XDG_STATE_HOME="$work/state-$name" \
     KOLBRIN_MAP_LEASE="$lease" \
     "$game" "$@" >"$work/$name.out" 2>"$work/$name.err") &
  started_pid=$!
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
# Ends the game $1 (named $2) with SIGTERM (or the signal $3); it must end within 10 s
# with status 0.
end_game() {
  kill -"${3:-TERM}" "$1"
  for _ in $(seq 200); do kill -0 "$1" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$1" 2>/dev/null && fail "$2 does not end on SIG${3:-TERM}"
  wait "$1"
  local status=$?
  [ "$status" -eq 0 ] || fail "$2 ends with status $status: $(cat "$work/$2.err")"
}
reachable_port() { sed -n "s/^kolbrin: reachable at $public:\([0-9]*\)$/\1/p" "$work/$1.out" | head -1; }
# How far the game $1 has played: the last state hash in its session's recording.
recorded() { recorded_pass "$(ls "$work/state-$1"/kolbrin/session-*.replay 2>/dev/null | head -1)"; }
# Waits for the game $1 to have played $2 passes more than when it was called (at most
# $3 s): a loaded machine plays slower, and the game counts its time in passes.
wait_passes() {
  local goal=$(( $(recorded "$1") + $2 )) end=$(( $(now_ms) + $3 * 1000 ))
  until [ "$(recorded "$1")" -ge "$goal" ]; do
    [ "$(now_ms)" -lt "$end" ] || fail "$1 played only to pass $(recorded "$1") in $3 s, not $goal"
    sleep 0.1
  done
}

start_xvfb
port=$(( 20000 + $$ % 20000 ))

# --- 1. NAT-PMP: mapped, joined directly, removed on SIGTERM -------------------------------
start_upnpd yes
say "miniupnpd runs on the router, its public address $public learnt by STUN"
start_game "$home" host --host --port "$port"
game_pid=$started_pid
t0=$(now_ms)
wait_line "$work/host.out" 10 "reachable at\|kolbrin:" || fail "the host says nothing of its port: $(cat "$work/host.out")"
wait_line "$work/host.out" 10 "reachable at" || fail "the host did not map its port: $(cat "$work/host.out")"
say "host: $(grep -m1 reachable "$work/host.out") (NAT-PMP, within $(( $(now_ms) - t0 )) ms of its start)"
public_port=$(reachable_port host)
[ -n "$public_port" ] || fail "the reachable line: $(grep reachable "$work/host.out")"
[ "$(grep -c '^kolbrin: ' "$work/host.out")" -eq 1 ] || fail "more than one line about the port: $(cat "$work/host.out")"
asked="NAT-PMP port mapping request : $port->$host_ip:$port udp lifetime=${lease}s"
grep -q "$asked" "$work/miniupnpd.log" ||
  fail "the mapping did not come by NAT-PMP: $(tail -20 "$work/miniupnpd.log")"
mapped "$public_port" wait || fail "the router holds no mapping of port $public_port: $(cat "$work/rules")"
answer_question "$game_pid" host
code=$(sed -n 's/^hosting on port [0-9]*, code \([A-Z2-9]\{6\}\), watch code [A-Z2-9]\{6\}$/\1/p' "$work/host.out")
[ -n "$code" ] || fail "the host's first line: $(head -1 "$work/host.out")"

start_game "$internet" guest --join "$public:$public_port" "$code"
guest_pid=$started_pid
answer_question "$guest_pid" guest
wait_line "$work/host.out" 20 "machine 2 joined" ||
  fail "the guest did not join through the mapping: host $(cat "$work/host.out"); guest $(cat "$work/guest.out" "$work/guest.err")"
say "host: $(grep -m1 'machine 2 joined' "$work/host.out")"
# A whole session through the mapping, title to tally, from both machines' keys: the
# host sets a one-minute match on the options screen and takes seat 3, the guest seat 4.
host_window=$(xdotool search --all --pid "$game_pid" --name '^Kolbrin$' 2>/dev/null | head -1)
guest_window=$(xdotool search --all --pid "$guest_pid" --name '^Kolbrin$' 2>/dev/null | head -1)
[ -n "$host_window" ] && [ -n "$guest_window" ] || fail "no window of the host's or the guest's"
# Each wait is a count of the host's passes (60 a second when nothing holds it up).
wait_passes host 120 120  # the title's white fade is over
if [ "$whole" = whole ]; then
  press "$host_window" z Down Down z
  wait_passes host 90 120
  press "$host_window" Left Left Escape
  wait_passes host 120 120
  press "$host_window" z
  wait_passes host 90 120
  press "$host_window" a
  press "$guest_window" comma
  wait_passes host 30 120
  press "$host_window" a
  say "the match starts; a minute of it"
  wait_passes host 3960 240
  press "$host_window" a
  wait_passes host 120 120
else
  press "$host_window" z z
  # Both machines then play on together: the hashes compared below need 100 passes of
  # the guest's recording, which starts when it joined.
  wait_passes guest 180 120
fi
kill -0 "$guest_pid" 2>/dev/null || fail "the guest ended: $(cat "$work/guest.out" "$work/guest.err")"
grep -q "left\|ended\|parted\|lost" "$work/host.out" "$work/guest.out" &&
  fail "the session broke: host $(cat "$work/host.out"); guest $(cat "$work/guest.out")"
wait_logged "$asked" 5 3 || fail "the host did not renew its mapping: $(grep -c "$asked" "$work/miniupnpd.log") requests"
say "the host renewed its $lease s lease $(( $(grep -c "$asked" "$work/miniupnpd.log") - 1 )) times while the guest played"
t0=$(now_ms)
end_game "$game_pid" host
game_pid=""
say "the host ended $(( $(now_ms) - t0 )) ms after SIGTERM, its mapping removed on the way"
wait_line "$work/guest.out" 10 "the host left" || fail "the guest did not hear the host leave: $(cat "$work/guest.out")"
say "guest: $(grep -m1 'the host left' "$work/guest.out")"
end_game "$guest_pid" guest
guest_pid=""
# Each machine recorded the session: played back, the two games are the same at every
# pass both recorded, keys and all.
for side in host:m1 guest:m2; do
  recording=$(ls "$work/state-${side%:*}"/kolbrin/session-*-"${side#*:}".replay 2>/dev/null | head -1)
  [ -n "$recording" ] || fail "the ${side%:*} recorded no session"
  (cd "$data" && timeout 60 "$game" --replay "$recording" --headless --trace) >"$work/${side%:*}.trace" ||
    fail "the ${side%:*}'s recording does not replay"
done
# The guest's recording starts from the game as it stood when it joined: the host's
# pass with that same state lines the two up.
for side in host guest; do
  [ "$whole" != whole ] || grep -q '^match 1 points: 3P [0-9]* 4P [0-9]*$' "$work/$side.trace" ||
    fail "the $side's recording holds no whole match: $(grep '^match' "$work/$side.trace")"
  grep -v '^match' "$work/$side.trace" >"$work/$side.passes"
  mv "$work/$side.passes" "$work/$side.trace"
done
first=$(head -1 "$work/guest.trace" | cut -d' ' -f2)
offset=$(grep -n " $first\$" "$work/host.trace" | head -1 | cut -d: -f1)
[ -n "$offset" ] || fail "the guest's first state is none of the host's"
tail -n +"$offset" "$work/host.trace" | cut -d' ' -f2 >"$work/host.hashes"
cut -d' ' -f2 "$work/guest.trace" >"$work/guest.hashes"
passes=$(wc -l <"$work/host.hashes")
[ "$(wc -l <"$work/guest.hashes")" -lt "$passes" ] && passes=$(wc -l <"$work/guest.hashes")
[ "$passes" -ge 100 ] || fail "the session lasted only $passes passes"
cmp -s <(head -n "$passes" "$work/host.hashes") <(head -n "$passes" "$work/guest.hashes") ||
  fail "the two machines' games differ: $(diff <(head -n "$passes" "$work/host.hashes") <(head -n "$passes" "$work/guest.hashes") | head -3)"
say "host and guest played the same game ($whole): $passes passes together, every state hash alike"
mapped "$public_port" && fail "the mapping of port $public_port outlives the host"
grep -q "NAT-PMP UDP port $public_port mapping removed" "$work/miniupnpd.log" ||
  fail "the host did not remove its mapping: $(tail -20 "$work/miniupnpd.log")"
# Old connections outlive a mapping in the router's connection tracking: a fresh source port.
ip netns exec "$home" "$probe" listen "$port" 3 >"$work/listen.out" 2>&1 &
listen_pid=$!
wait_line "$work/listen.out" 5 "listening" || fail "the probe's listener: $(cat "$work/listen.out")"
in_ns "$internet" "$probe" send "$public" "$public_port"
wait "$listen_pid" && fail "port $public_port still reaches the home side: $(cat "$work/listen.out")"
say "the mapping is gone after the host ended: no rule, and a probe from a fresh port does not get through"

# --- 1b. SIGHUP ends the host as SIGTERM does, its mapping removed -------------------------
port_hup=$(( port + 3 ))
start_game "$home" hangup --host --port "$port_hup"
game_pid=$started_pid
wait_line "$work/hangup.out" 10 "reachable at" || fail "the host did not map its port: $(cat "$work/hangup.out")"
hup_port=$(reachable_port hangup)
mapped "$hup_port" wait || fail "the router holds no mapping of port $hup_port: $(cat "$work/rules")"
answer_question "$game_pid" hangup
wait_window "Kolbrin" >/dev/null
end_game "$game_pid" hangup HUP
game_pid=""
mapped "$hup_port" && fail "the mapping of port $hup_port outlives SIGHUP"
grep -q "NAT-PMP UDP port $hup_port mapping removed" "$work/miniupnpd.log" ||
  fail "the host did not remove its mapping on SIGHUP: $(tail -20 "$work/miniupnpd.log")"
say "SIGHUP ends the host with status 0, its mapping of port $hup_port removed"

# A host whose port is not mapped ($1, as started) opens its window and plays on ($2: who
# it is, for the failure line), until it is ended.
plays_on() {
  answer_question "$game_pid" "$1"
  wait_window "Kolbrin" >/dev/null
  wait_passes "$1" 60 60
  kill -0 "$game_pid" 2>/dev/null || fail "$2 ended: $(cat "$work/$1.err")"
  end_game "$game_pid" "$1"
  game_pid=""
}

# --- 2. No router that maps ports: one line, and the game goes on ---------------------------
stop_upnpd
port2=$(( port + 1 ))
start_game "$home" lonely --host --port "$port2"
game_pid=$started_pid
t0=$(now_ms)
wait_line "$work/lonely.out" 10 "^kolbrin: " || fail "the host says nothing of its port: $(cat "$work/lonely.out")"
grep -q "^kolbrin: no router here maps ports" "$work/lonely.out" || fail "the host's line: $(cat "$work/lonely.out")"
say "host: $(grep -m1 '^kolbrin: ' "$work/lonely.out") (within $(( $(now_ms) - t0 )) ms)"
plays_on lonely "the host without a mapping"

# --- 2b. A router that refuses: one line says so, and the game goes on -----------------
# By UPnP: miniupnpd answers a refused NAT-PMP request only after looking through every
# other port for one it may give, for longer than a host waits.
start_upnpd no deny
start_game "$home" refused --host --port "$port2"
game_pid=$started_pid
wait_line "$work/refused.out" 10 "^kolbrin: " || fail "the host says nothing of its port: $(cat "$work/refused.out")"
grep -q "^kolbrin: the router refused to map UDP port $port2 " "$work/refused.out" ||
  fail "the host's line: $(cat "$work/refused.out")"
[ "$(grep -c '^kolbrin: ' "$work/refused.out")" -eq 1 ] || fail "more than one line: $(cat "$work/refused.out")"
say "host: $(grep -m1 '^kolbrin: ' "$work/refused.out")"
plays_on refused "the refused host"
stop_upnpd

# --- 2c. A port another machine has mapped since is not the host's to remove ----------
start_upnpd no "" open
port4=$(( port + 4 ))
neighbour=$lan.3
lease=600  # not renewed while the port changes hands
start_game "$home" other --host --port "$port4"
game_pid=$started_pid
lease=4
wait_line "$work/other.out" 15 "^kolbrin: " || fail "the host says nothing of its port: $(cat "$work/other.out")"
other_port=$(reachable_port other)
[ -n "$other_port" ] || fail "the host did not map its port by UPnP: $(cat "$work/other.out")"
mapped "$other_port" wait || fail "the router holds no mapping of port $other_port: $(cat "$work/rules")"
answer_question "$game_pid" other
wait_window "Kolbrin" >/dev/null
# As when the host's lease lapsed: its mapping gone, the port mapped to the neighbour's.
in_ns "$home" timeout 20 upnpc -i -d "$other_port" UDP >"$work/upnpc.out" 2>&1
in_ns "$home" timeout 20 upnpc -i -e neighbour -a "$neighbour" "$port4" "$other_port" UDP 3600 >>"$work/upnpc.out" 2>&1
grep -q "AddPortMapping: ext port $other_port to $neighbour:$port4 " "$work/miniupnpd.log" ||
  fail "the neighbour's mapping: $(cat "$work/upnpc.out"; tail -20 "$work/miniupnpd.log")"
deletes=$(grep -c "DeletePortMapping: external port: $other_port," "$work/miniupnpd.log")
end_game "$game_pid" other
game_pid=""
[ "$(grep -c "DeletePortMapping: external port: $other_port," "$work/miniupnpd.log")" -eq "$deletes" ] ||
  fail "the host removed the neighbour's mapping: $(tail -20 "$work/miniupnpd.log")"
mapped "$other_port" || fail "the neighbour's mapping of port $other_port is gone: $(cat "$work/rules")"
say "the host left port $other_port alone: the router shows it as $neighbour's now"
stop_upnpd

# --- 3. UPnP-IGD alone; the display is lost, the mapping removed all the same ------------
start_upnpd no
port3=$(( port + 2 ))
start_game "$home" upnp --host --port "$port3"
game_pid=$started_pid
t0=$(now_ms)
wait_line "$work/upnp.out" 15 "^kolbrin: " || fail "the host says nothing of its port: $(cat "$work/upnp.out")"
upnp_port=$(reachable_port upnp)
[ -n "$upnp_port" ] || fail "the host did not map its port by UPnP: $(cat "$work/upnp.out")"
say "host: $(grep -m1 reachable "$work/upnp.out") (UPnP, within $(( $(now_ms) - t0 )) ms of its start)"
added="AddPortMapping: ext port $upnp_port to $host_ip:$port3 protocol UDP for: Kolbrin leaseduration=$lease "
grep -q "$added" "$work/miniupnpd.log" || fail "the mapping did not come by UPnP: $(tail -20 "$work/miniupnpd.log")"
mapped "$upnp_port" wait || fail "the router holds no mapping of port $upnp_port: $(cat "$work/rules")"
answer_question "$game_pid" upnp
wait_window "Kolbrin" >/dev/null
wait_logged "$added" 6 2 || fail "the host did not renew its UPnP mapping"
say "the host renewed its UPnP lease"
t0=$(now_ms)
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=""
for _ in $(seq 200); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$game_pid" 2>/dev/null && fail "the host did not end when its display went"
wait "$game_pid"
status=$?
game_pid=""
[ "$status" -eq 1 ] || fail "the host ends with status $status when its display goes"
grep -q "lost the connection to the display" "$work/upnp.err" || fail "the host's last words: $(cat "$work/upnp.err")"
mapped "$upnp_port" && fail "the mapping of port $upnp_port outlives the lost display"
grep -q "DeletePortMapping: external port: $upnp_port, protocol: UDP" "$work/miniupnpd.log" || fail "the host did not remove its mapping: $(tail -20 "$work/miniupnpd.log")"
say "a lost display takes the UPnP mapping back too (the host ended within $(( $(now_ms) - t0 )) ms of it)"
echo "port_map_netns_test: passed in $(( $(date +%s) - started )) s"
