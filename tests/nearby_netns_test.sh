#!/usr/bin/env bash
# Games nearby, in network namespaces made here (nothing else is touched, and a guard in
# each drops whatever is sent to an address outside the test's own):
#
#   host  192.168.61.2 ─┐
#   guest 192.168.61.3 ─┤ bridge ── 192.168.61.1 router 192.168.62.1 ── bridge ── far 192.168.62.2
#
# 1. A host (the real game, in a window on an Xvfb started outside the namespaces) is
#    listed by `kolbrin --nearby` on the same bridge, within the first second; the list
#    ends after 3 s with status 0. The time from the scan's start to the line is said.
# 2. The guest joins it with `--join 192.168.61.2` and no code: both say so; the list
#    then has a seat fewer; another machine there watches with `--watch 192.168.61.2`.
# 3. Behind the router the host is not listed, a query sent to it straight gets one line
#    from the host and no answer, and a codeless join from there is refused as a wrong
#    code (status 4).
# 4. Where avahi-daemon is installed: each namespace gets a system bus and an Avahi
#    daemon of its own (in a private /run); a host on port 7780, which the beacon never
#    asks, is listed through DNS-SD on the same bridge (a seat fewer once a guest has
#    joined it), and not behind the router.
# Skipped (77) without root, namespaces or the tools; part 4 without avahi-daemon.
# Usage: nearby_netns_test.sh GAME DATA_DIR
set -uo pipefail
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "network namespaces need root"
export PATH=$PATH:/usr/sbin:/sbin
for tool in ip nft Xvfb xdotool xwininfo; do command -v "$tool" >/dev/null || skip "no $tool"; done
game=$(readlink -f "$1")
data=$2
# No system bus: an Avahi daemon of this machine's must not publish the test's host.
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/kolbrin-test-bus

tag=knb$$
host=$tag-host guest=$tag-guest router=$tag-router far=$tag-far sw=$tag-sw
lan=192.168.61 wan=192.168.62

source "$(dirname "$0")/../scripts/xsession.sh"
source "$(dirname "$0")/wait_line.sh"
pids=()
teardown() {
  local ns pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for ns in $host $guest $router $far $sw; do
    # Only what this test started can be in its namespaces.
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null; done
  done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  # The daemons are no children of the test's: their namespaces are deleted once they are
  # gone (a mount namespace of theirs still holds the name while they live).
  for ns in $host $guest $router $far $sw; do
    for _ in $(seq 100); do [ -z "$(ip netns pids "$ns" 2>/dev/null)" ] && break; sleep 0.05; done
    ip netns del "$ns" 2>/dev/null
  done
  cleanup
}
trap teardown EXIT
in_ns() { local ns=$1; shift; ip netns exec "$ns" "$@"; }

ip netns add "$sw" 2>/dev/null || skip "network namespaces are not available here"
for ns in $host $guest $router $far; do ip netns add "$ns" || fail "ip netns add $ns"; done
for ns in $sw $host $guest $router $far; do
  in_ns "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1 2>/dev/null
  in_ns "$ns" ip link set lo up
done
in_ns "$sw" ip link add br0 type bridge && in_ns "$sw" ip link add br1 type bridge || skip "no bridges here"
in_ns "$sw" ip link set br0 up && in_ns "$sw" ip link set br1 up
# Interface $3 of namespace $1, with address $2, on bridge $4 of the switch namespace
# through its port $5.
plug() {  # ns address interface bridge port
  ip link add "$3" netns "$1" type veth peer name "$5" netns "$sw" || skip "no veth pairs here"
  in_ns "$sw" ip link set "$5" master "$4" && in_ns "$sw" ip link set "$5" up
  in_ns "$1" ip addr add "$2" brd + dev "$3" && in_ns "$1" ip link set "$3" up
}
plug "$host" $lan.2/24 eth0 br0 p0
plug "$guest" $lan.3/24 eth0 br0 p1
plug "$router" $lan.1/24 lan0 br0 p2
plug "$router" $wan.1/24 wan0 br1 p3
plug "$far" $wan.2/24 eth0 br1 p4
for ns in $host $guest; do in_ns "$ns" ip route add default via $lan.1; done
in_ns "$far" ip route add default via $wan.1
in_ns "$router" sysctl -qw net.ipv4.ip_forward=1
# The guard: nothing leaves any namespace for an address outside the test's.
for ns in $host $guest $router $far; do
  in_ns "$ns" nft -f - <<EOF || skip "nftables is not available in a namespace here"
table inet kolbrin_guard {
  set ours { type ipv4_addr; flags interval; elements = { 127.0.0.0/8, $lan.0/24, $wan.0/24, 224.0.0.251 } }
  chain out { type filter hook output priority -10; policy accept; meta nfproto ipv6 drop; ip daddr != @ours drop; }
  chain through { type filter hook forward priority -10; policy accept; meta nfproto ipv6 drop; ip daddr != @ours drop; }
}
EOF
done

# Starts a game in namespace $1 with output to $work/$2.out and .err, the rest its
# arguments; sets $started_pid.
start_game() {
  local ns=$1 name=$2
  shift 2
  (cd "$data" && exec ip netns exec "$ns" env SDL_AUDIODRIVER=dummy XDG_STATE_HOME="$work/state-$name" \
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
# `kolbrin --nearby` in namespace $1, its output in $work/$2.list; it must end within
# 10 s with status 0.
list_nearby() {
  local t0 status
  t0=$(now_ms)
  in_ns "$1" timeout 10 "$game" --nearby >"$work/$2.list" 2>"$work/$2.list.err"
  status=$?
  [ "$status" -eq 0 ] || fail "--nearby in $2 ended with status $status: $(cat "$work/$2.list.err")"
  listed_in=$(( $(now_ms) - t0 ))
}

start_xvfb
start_game "$host" host --host --no-map
game_pid=$started_pid
answer_question "$game_pid" host
wait_window "Kolbrin" >/dev/null
wait_line "$work/host.out" 10 "^hosting on port 7777, code " || fail "the host: $(cat "$work/host.out" "$work/host.err")"

# --- 1. Listed on the same bridge ------------------------------------------------------
t0=$(now_ms)
in_ns "$guest" timeout 10 "$game" --nearby >"$work/guest.list" 2>"$work/guest.list.err" &
list_pid=$!
wait_line "$work/guest.list" 3 "^nearby " || fail "the host is not listed: $(cat "$work/guest.list" "$work/guest.list.err")"
found_ms=$(( $(now_ms) - t0 ))
wait "$list_pid"
status=$?
ended_ms=$(( $(now_ms) - t0 ))
[ "$status" -eq 0 ] || fail "--nearby ended with status $status: $(cat "$work/guest.list.err")"
[ "$ended_ms" -ge 3000 ] || fail "--nearby ended after $ended_ms ms, before its 3 s"
line=$(cat "$work/guest.list")
[[ "$line" =~ ^nearby\ [^\ ]+@[^\ ]+\ at\ $lan\.2:7777,\ 3\ seats\ free,\ waiting$ ]] || fail "the list: $line"
echo "listed $found_ms ms after the scan started (the whole list took $ended_ms ms): $line"
for code in $(sed -n 's/^hosting on port 7777, code \([A-Z2-9]*\), watch code \([A-Z2-9]*\)$/\1 \2/p' "$work/host.out"); do
  grep -qF "$code" <<<"$line" && fail "the list shows a code: $line"
done

# --- 2. Joined without a code ----------------------------------------------------------
start_game "$guest" guest --join $lan.2
guest_pid=$started_pid
answer_question "$guest_pid" guest
wait_line "$work/host.out" 20 "machine 2 joined (direct)" ||
  fail "the guest did not join: host $(cat "$work/host.out"); guest $(cat "$work/guest.out" "$work/guest.err")"
wait_line "$work/guest.out" 20 "^reached the host (direct)$" || fail "the guest says: $(cat "$work/guest.out")"
echo "guest: $(tr '\n' '|' <"$work/guest.out")"
list_nearby "$guest" again
grep -q "^nearby .* at $lan\.2:7777, 2 seats free, waiting$" "$work/again.list" ||
  fail "with the guest in, the list: $(cat "$work/again.list")"
echo "with the guest in: $(cat "$work/again.list")"
# A second machine there watches it the same way, without a code.
start_game "$guest" watcher --watch $lan.2
watcher_pid=$started_pid
answer_question "$watcher_pid" watcher
wait_line "$work/host.out" 20 "a machine is watching; 1 watching" ||
  fail "the watcher did not get in: host $(cat "$work/host.out"); watcher $(cat "$work/watcher.out" "$work/watcher.err")"
wait_line "$work/watcher.out" 20 "^reached the host (direct)$" || fail "the watcher says: $(cat "$work/watcher.out")"
kill -TERM "$watcher_pid"

# --- 3. Not from behind the router -----------------------------------------------------
list_nearby "$far" far
[ -s "$work/far.list" ] && fail "the host is listed behind the router: $(cat "$work/far.list")"
# A query sent to the host itself from there: one line on the host's side, and no answer.
in_ns "$far" bash -c "printf '\\xff\\xffKn\\x01\\x01%058d' 0 | tr 0 '\\000' >/dev/udp/$lan.2/7777" ||
  fail "cannot send the query"
wait_line "$work/host.out" 5 "from $wan.2, off this machine's networks" || fail "the host said nothing: $(cat "$work/host.out")"
start_game "$far" far --join $lan.2
far_pid=$started_pid
# Refused before it asks anything: a join that fails says so first.
for _ in $(seq 400); do kill -0 "$far_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$far_pid" 2>/dev/null && fail "the codeless join from behind the router goes on: $(cat "$work/far.out" "$work/far.err")"
wait "$far_pid"
status=$?
[ "$status" -eq 4 ] || fail "the codeless join from behind the router ended with status $status"
grep -q "session code is wrong: without one, only a machine on the host.s own network" "$work/far.err" || fail "the far side's last words: $(cat "$work/far.err")"
grep -q "refused a machine: a wrong session code" "$work/host.out" || fail "the host: $(cat "$work/host.out")"
echo "behind the router: not listed, no answer to a straight query, a codeless join refused"

kill -TERM "$guest_pid"
kill -TERM "$game_pid"
game_ends_within 5 || fail "the host does not end on SIGTERM"
game_pid=""

# --- 4. DNS-SD through Avahi daemons of the namespaces' own ------------------------------
if ! command -v avahi-daemon >/dev/null || ! command -v dbus-daemon >/dev/null || ! command -v unshare >/dev/null; then
  echo "no avahi-daemon here: DNS-SD untried"
  echo "nearby_netns_test: passed"
  exit 0
fi
# `with_avahi NS NAME COMMAND...`: COMMAND in namespace NS, host name NAME, with a
# private /run that holds a system bus and an Avahi daemon on its eth0 alone.
with_avahi() {
  local ns=$1 name=$2
  shift 2
  printf '%s\n' "[server]" "host-name=$name" "use-ipv4=yes" "use-ipv6=no" "allow-interfaces=eth0" \
    "[wide-area]" "enable-wide-area=no" "[publish]" "publish-hinfo=no" "publish-workstation=no" >"$work/avahi-$name.conf"
  ip netns exec "$ns" unshare -m -u --propagation private bash -c '
    hostname "$1"; conf=$2; shift 2
    mount -t tmpfs kolbrin-run /run && mkdir -p /run/dbus /run/avahi-daemon || exit 70
    unset DBUS_SYSTEM_BUS_ADDRESS
    dbus-daemon --system --fork || exit 71
    avahi-daemon -D --no-chroot --no-drop-root -f "$conf" 2>/dev/null || exit 72
    for _ in $(seq 100); do avahi-daemon -c 2>/dev/null && break; sleep 0.05; done
    exec "$@"' _ "$name" "$work/avahi-$name.conf" "$@"
}
(cd "$data" && exec env SDL_AUDIODRIVER=dummy XDG_STATE_HOME="$work/state-published" \
   bash -c "$(declare -f with_avahi); with_avahi $host khost \"\$@\"" _ "$game" --host --no-map --port 7780 \
   >"$work/published.out" 2>"$work/published.err") &
game_pid=$!
pids+=("$game_pid")
answer_question "$game_pid" published
wait_window "Kolbrin" >/dev/null
wait_line "$work/published.out" 10 "^hosting on port 7780, " || fail "the published host: $(cat "$work/published.out" "$work/published.err")"
# The daemons take a few seconds to settle on their names: a few scans, each of 3 s.
t0=$(now_ms)
for _ in 1 2 3 4 5; do
  with_avahi "$guest" kguest timeout 10 "$game" --nearby >"$work/dnssd.list" 2>"$work/dnssd.err"
  grep -q ":7780, " "$work/dnssd.list" && break
done
grep -q "^nearby root@khost at $lan\.2:7780, 3 seats free, waiting$" "$work/dnssd.list" ||
  fail "DNS-SD did not list the host on port 7780: $(cat "$work/dnssd.list" "$work/dnssd.err")"
echo "through DNS-SD, $(( $(now_ms) - t0 )) ms after the first scan started: $(cat "$work/dnssd.list")"
# A guest joins it: the TXT record follows, a seat fewer.
start_game "$guest" guest7780 --join $lan.2:7780
guest_pid=$started_pid
answer_question "$guest_pid" guest7780
wait_line "$work/published.out" 20 "machine 2 joined (direct)" ||
  fail "the guest did not join the published host: $(cat "$work/published.out" "$work/guest7780.out" "$work/guest7780.err")"
for _ in 1 2 3 4 5; do
  with_avahi "$guest" kguest2 timeout 10 "$game" --nearby >"$work/dnssd2.list" 2>"$work/dnssd2.err"
  grep -q ":7780, 2 seats free" "$work/dnssd2.list" && break
done
grep -q "^nearby root@khost at $lan\.2:7780, 2 seats free, waiting$" "$work/dnssd2.list" ||
  fail "the TXT record did not follow the guest's join: $(cat "$work/dnssd2.list" "$work/dnssd2.err")"
echo "through DNS-SD with the guest in: $(cat "$work/dnssd2.list")"
with_avahi "$far" kfar timeout 10 "$game" --nearby >"$work/dnssd-far.list" 2>"$work/dnssd-far.err"
[ -s "$work/dnssd-far.list" ] && fail "DNS-SD lists the host behind the router: $(cat "$work/dnssd-far.list")"
echo "DNS-SD: listed on the bridge, not behind the router"
kill -TERM "$guest_pid"
for _ in $(seq 100); do kill -0 "$guest_pid" 2>/dev/null || break; sleep 0.05; done
echo "nearby_netns_test: passed"
