#!/usr/bin/env bash
# The phones' card, with the game and a phone on one LAN made here:
#
#   game 192.168.79.1 ── veth ── phone 192.168.79.2
#
# `kolbrin --phones` serves on the LAN's address (not the loopback), prints its line,
# and shows the same address on its title and its entry: the QR code in the corner reads
# back as the printed address, and the phone fetches the page there with its policy;
# a wrong secret gets nothing. `--phones` with an address that is not local is refused.
# Skipped (77) without root, namespaces or the tools.
# Usage: phone_card_netns_test.sh GAME DATA_DIR
set -uo pipefail
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "network namespaces need root"
export PATH=$PATH:/usr/sbin:/sbin
for tool in ip Xvfb xdotool xwininfo zbarimg curl; do command -v "$tool" >/dev/null || skip "no $tool"; done
game=$(readlink -f "$1")
data=$2
tag=kpc$$
gamens=$tag-game phonens=$tag-phone

source "$(dirname "$0")/../scripts/xsession.sh"
source "$(dirname "$0")/wait_line.sh"
teardown() {
  local ns pid
  for ns in $gamens $phonens; do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null; done
  done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  for ns in $gamens $phonens; do ip netns del "$ns" 2>/dev/null; done
  cleanup
}
trap teardown EXIT
in_ns() { local ns=$1; shift; ip netns exec "$ns" "$@"; }

ip netns add "$gamens" 2>/dev/null || skip "network namespaces are not available here"
ip netns add "$phonens" || fail "ip netns add"
ip link add eth0 netns "$gamens" type veth peer name eth0 netns "$phonens" || skip "no veth pairs here"
for ns in $gamens $phonens; do in_ns "$ns" ip link set lo up; in_ns "$ns" ip link set eth0 up; done
in_ns "$gamens" ip addr add 192.168.79.1/24 dev eth0
in_ns "$phonens" ip addr add 192.168.79.2/24 dev eth0

# Refused before anything starts: an address no router keeps on this network.
in_ns "$gamens" "$game" --phones 203.0.113.5 >"$work/refused.out" 2>&1
status=$?
[ "$status" -eq 2 ] && grep -q "no local-network address" "$work/refused.out" ||
  fail "--phones 203.0.113.5: status $status, $(cat "$work/refused.out")"

start_xvfb
(cd "$data" && exec ip netns exec "$gamens" env SDL_AUDIODRIVER=dummy "$game" --phones >"$work/stdout" 2>"$work/stderr") &
game_pid=$!
answer_question "$game_pid" game
win=$(wait_window "Kolbrin")
# Said once the window is up: a loaded machine may take a while.
wait_line "$work/stdout" 20 "^phones: " || fail "no phones line: $(cat "$work/stdout")"
url=$(sed -n 's/^phones: //p' "$work/stdout")
case $url in
  http://192.168.79.1:7779/????????????????????????????????) ;;
  *) fail "the phones' line is '$url'" ;;
esac

# The card on the title, then on the entry. The QR code is read off the window, as a
# phone's camera would.
read_card() {
  local _ seen
  for _ in $(seq 100); do
    # Any picture: the title fades in from white, and a loaded machine may show it late.
    shot "$win" "$1" 1 >/dev/null
    seen=$(zbarimg -q --raw "$work/$1.png" 2>/dev/null)
    [ "$seen" = "$url" ] && { echo "$1: the QR code reads $seen"; return 0; }
    sleep 0.1
  done
  fail "the QR code on $1 reads '$seen', not $url"
}
read_card title
press "$win" z z  # past the title's prompt and into the entry
read_card entry

# The phone fetches the page at the address, with the policy that lets it load nothing
# else; a wrong secret gets nothing.
headers=$(in_ns "$phonens" curl -s -D - -o "$work/page.html" --max-time 10 "$url") || fail "the phone cannot fetch $url"
grep -qi "^content-security-policy: default-src 'none'" <<<"$headers" || fail "no policy: $headers"
cmp -s "$work/page.html" "$data/Phone/pad.html" || fail "the page served is not the data folder's"
wrong=$(in_ns "$phonens" curl -s -o /dev/null -w '%{http_code}' --max-time 10 "${url%/*}/0123456789abcdef0123456789abcdef")
[ "$wrong" != 200 ] || fail "a wrong secret was served the page"
echo "the phone fetched the page; a wrong secret was closed unserved ($wrong)"
