#!/usr/bin/env bash
# Phones as pads in a real browser: the game with --phones and a recording under Xvfb,
# and headless Chromium driving its pad page with touch events (tests/browser/phones.mjs),
# on a LAN of two network namespaces the test makes, so the game serves the phones there
# and nowhere else. The phones start and play a match; the recording holds their input
# and plays the same game again headless. With KOLBRIN_SHOTS set, the pictures of the
# page and the game are kept there.
# Skipped (77) without root, namespaces, the browser or puppeteer-core
# (scripts/install-deps.sh installs both).
# Usage: phones_browser_test.sh GAME DATA_DIR
set -uo pipefail
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "network namespaces need root"
export PATH=$PATH:/usr/sbin:/sbin
for tool in ip Xvfb xdotool xwininfo import node chromium; do command -v "$tool" >/dev/null || skip "no $tool"; done
here=$(cd "$(dirname "$0")" && pwd)
[ -d "$here/browser/node_modules/puppeteer-core" ] || skip "no puppeteer-core in tests/browser (scripts/install-deps.sh)"
game=$(readlink -f "$1")
data=$2
lan=192.168.77

source "$here/../scripts/xsession.sh"
source "$here/wait_line.sh"
tag=kpb$$
host=$tag-host phones=$tag-phones
teardown() {
  local ns pid
  for ns in $host $phones; do
    # Only what this test started can be in its namespaces.
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null; done
    ip netns del "$ns" 2>/dev/null
  done
  cleanup
}
trap teardown EXIT
# The LAN: the game's machine and the phones' on a cable of their own, which leads
# nowhere else, so nothing leaves the two namespaces.
ip netns add "$host" 2>/dev/null || skip "network namespaces are not available here"
ip netns add "$phones" || fail "ip netns add $phones"
for ns in $host $phones; do ip -n "$ns" link set lo up; done
ip link add lan0 netns "$host" type veth peer name lan0 netns "$phones" 2>/dev/null || skip "no veth pairs here"
ip -n "$host" addr add $lan.1/24 dev lan0 && ip -n "$host" link set lan0 up &&
  ip -n "$phones" addr add $lan.2/24 dev lan0 && ip -n "$phones" link set lan0 up || fail "no LAN addresses"

start_xvfb
(cd "$data" && exec ip netns exec "$host" env SDL_AUDIODRIVER=dummy XDG_STATE_HOME="$work/state" \
   "$game" --phones --record "$work/session.replay" >"$work/stdout" 2>"$work/stderr") &
game_pid=$!
box=$(wait_window "スクリーン設定") || exit 1
answer_box "$box" Escape
win=$(wait_window "Kolbrin") || exit 1
wait_line "$work/stdout" 20 "^phones: " || fail "no phones line: $(cat "$work/stdout")"
url=$(sed -n 's/^phones: //p' "$work/stdout")
[[ "$url" =~ ^http://$lan\.1:7779/[0-9a-f]{32}$ ]] || fail "the phones line is $url"
echo "phones: $url"

ip netns exec "$phones" timeout 200 node "$here/browser/phones.mjs" "$url" "$work/session.replay" "$work" "$win" ||
  fail "the phones did not play their part"

# Esc back to the title, then Esc to quit; again while it runs, for a loaded machine.
for _ in 1 2 3 4; do
  press "$win" Escape
  game_ends_within 3 && break
done
game_ends_within 0 || fail "the game is still running after Esc four times"
reap_game
[ "$status" -eq 0 ] || fail "exit status $status"

# Every pad's decide and stick came into the recording, and it plays back the same.
for pad in 0 1 2 3; do
  for bits in 20 4 1; do
    grep -Eq " $pad:$bits( |\$)" "$work/session.replay" || fail "pad $((pad + 1)) never recorded $bits"
  done
done
grep -Eq " 3:40( |\$)" "$work/session.replay" || fail "pad 4 never recorded cancel"
(cd "$data" && "$game" --replay "$work/session.replay" --headless >"$work/replay.out" 2>"$work/replay.err") ||
  fail "the recording does not play back: $(cat "$work/replay.err")"
echo "recorded and replayed: $(grep -c '^h ' "$work/session.replay") state hashes agree"
