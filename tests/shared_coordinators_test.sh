#!/usr/bin/env bash
# Two coordinators that share their sessions through a Redis server of the test's own
# (on a Unix socket in a temporary folder), on the loopback: a host registers with one,
# its guest asks the other with the invite code, is sent on to the first and plays a
# whole session with the host, the same game on both; the shared list forgets the
# session once its host has gone, and a code nobody registered is refused.
# Usage: shared_coordinators_test.sh COORDINATOR PLAYER (skipped, status 77, without redis-server)
set -uo pipefail
coordinator=$(readlink -f "$1")
player=$(readlink -f "$2")
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "$0")/wait_line.sh"
source "$(dirname "$0")/same_game.sh"
command -v redis-server >/dev/null || skip "no redis-server"
command -v redis-cli >/dev/null || skip "no redis-cli"
"$coordinator" --redis /nonexistent --public 127.0.0.1:1 --port 1 2>&1 | grep -q "has no Redis" &&
  skip "this build of the coordinator has no Redis"

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
# A signal ends the test through its exit trap, which ends what the test started.
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
sock="$work/redis.sock"
redis-server --port 0 --unixsocket "$sock" --unixsocketperm 700 --save "" --appendonly no \
  --dir "$work" >"$work/redis.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$sock" ] && break; sleep 0.05; done
[ -S "$sock" ] || fail "redis-server did not start: $(cat "$work/redis.log")"

# Above the system's ephemeral ports, and apart from the 20000-39999 the other loopback
# tests take by their process id: tests started together never meet.
base=$(( 61000 + $$ % 1300 * 3 ))
one=$base two=$((base + 1)) hostPort=$((base + 2))
for p in "$one" "$two"; do
  "$coordinator" --port "$p" --redis "$sock" --public "127.0.0.1:$p" >"$work/coordinator-$p.log" 2>&1 &
  pids+=($!)
  wait_line "$work/coordinator-$p.log" 5 "listening" || fail "a coordinator did not start: $(cat "$work/coordinator-$p.log")"
done

"$player" --host --port "$hostPort" --coordinator "127.0.0.1:$one" --out "$work/host.hashes" >"$work/host.out" 2>&1 &
host=$!
pids+=("$host")
wait_line "$work/host.out" 10 "^invite code " || fail "the host got no invite code: $(cat "$work/host.out")"
code=$(sed -n 's/^invite code //p' "$work/host.out")
[ "$(redis-cli -s "$sock" --scan --pattern 'kolbrin:invite:*' | wc -l)" -eq 1 ] || fail "the session is not in the shared list"

"$player" --join "$code" --coordinator "127.0.0.1:$two" --out "$work/guest.hashes" >"$work/guest.out" 2>&1
guest_status=$?
[ "$guest_status" -eq 0 ] || kill -TERM "$host" 2>/dev/null
wait "$host"
host_status=$?
echo "--- host"; cat "$work/host.out"
echo "--- guest"; cat "$work/guest.out"
[ "$host_status" -eq 0 ] || fail "the host ended with status $host_status"
[ "$guest_status" -eq 0 ] || fail "the guest ended with status $guest_status"
grep -q "^the session is held by another coordinator; asking it$" "$work/guest.out" || fail "the guest was not sent on"
grep -q "^kolbrin: machine 2 joined (direct)" "$work/host.out" || fail "the guest did not join"
n=$(same_game "$work/host.hashes" "$work/guest.hashes" 600) || fail "$n"
echo "the guest went through the other coordinator; the same game on both machines for $n passes"

[ "$(redis-cli -s "$sock" --scan --pattern 'kolbrin:invite:*' | wc -l)" -eq 0 ] ||
  fail "the shared list still holds the session its host ended"
"$player" --join "ZZZZZ-ZZZZZ-ZZZZZZ" --coordinator "127.0.0.1:$two" --out "$work/none" >"$work/none.out" 2>&1
status=$?
[ "$status" -eq 1 ] && grep -q "no session has that invite code" "$work/none.out" ||
  fail "an unknown code: status $status, $(cat "$work/none.out")"
echo "--- coordinators"; cat "$work"/coordinator-*.log
