#!/usr/bin/env bash
# Faults under the coordinators, on the loopback. A coordinator killed and started again
# while a session plays: the session plays on to its end, the same game on both
# machines, and the host registers its own invite code again. Redis stopped and started
# under a group of two: each coordinator goes on with its own sessions, lists them again
# once Redis is back, and a guest asking the other coordinator is sent on as before.
# Usage: coordinator_faults_test.sh COORDINATOR PLAYER (the Redis half is skipped without redis-server)
set -uo pipefail
coordinator=$(readlink -f "$1")
player=$(readlink -f "$2")
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "$0")/wait_line.sh"
source "$(dirname "$0")/same_game.sh"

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
# Above the system's ephemeral ports, apart from the other loopback tests' ports.
base=$(( 61000 + ($$ + 700) % 1300 * 3 ))
one=$base two=$((base + 1)) hostPort=$((base + 2))

# --- A coordinator killed in the middle of a session, and started again.
"$coordinator" --port "$one" >"$work/coordinator.log" 2>&1 &
coord=$!
pids+=("$coord")
wait_line "$work/coordinator.log" 5 "listening" || fail "the coordinator did not start"
"$player" --host --port "$hostPort" --coordinator "127.0.0.1:$one" --out "$work/host.hashes" >"$work/host.out" 2>&1 &
host=$!
pids+=("$host")
wait_line "$work/host.out" 10 "^invite code " || fail "the host got no invite code: $(cat "$work/host.out")"
code=$(sed -n 's/^invite code //p' "$work/host.out")
"$player" --join "$code" --coordinator "127.0.0.1:$one" --out "$work/guest.hashes" >"$work/guest.out" 2>&1 &
guest=$!
pids+=("$guest")
wait_line "$work/host.out" 20 "machine 2 joined" || fail "the guest did not join: $(cat "$work/guest.out")"
kill -KILL "$coord"
wait "$coord" 2>/dev/null
"$coordinator" --port "$one" >"$work/coordinator-again.log" 2>&1 &
pids+=($!)
# A keep-alive comes every five seconds; the coordinator that forgot answers with a cookie.
wait_line "$work/host.out" 15 "^the coordinator has this session again; the invite code stays the same$" ||
  fail "the host did not register its invite again: $(cat "$work/host.out")"
grep -q "registered again from 127.0.0.1" "$work/coordinator-again.log" || fail "the coordinator: $(cat "$work/coordinator-again.log")"
wait "$guest"
guest_status=$?
wait "$host"
host_status=$?
echo "--- host"; cat "$work/host.out"
echo "--- guest"; cat "$work/guest.out"
[ "$host_status" -eq 0 ] && [ "$guest_status" -eq 0 ] || fail "statuses: host $host_status, guest $guest_status"
grep -q "invite code" "$work/host.out" && [ "$(grep -c '^invite code ' "$work/host.out")" -eq 1 ] ||
  fail "the host was given another invite code"
n=$(same_game "$work/host.hashes" "$work/guest.hashes" 300) || fail "a coordinator started again: $n"
echo "a coordinator started again: the same game on both machines for $n passes"
kill -TERM "${pids[-1]}" 2>/dev/null

# --- Redis stopped and started under a group of two coordinators.
if ! command -v redis-server >/dev/null || ! command -v redis-cli >/dev/null ||
  "$coordinator" --redis /nonexistent --public 127.0.0.1:1 --port 1 2>&1 | grep -q "has no Redis"; then
  echo "SKIPPED the Redis half: no redis-server, or a coordinator without Redis"
  exit 0
fi
sock="$work/redis.sock"
start_redis() {
  redis-server --port 0 --unixsocket "$sock" --unixsocketperm 700 --save "" --appendonly no \
    --dir "$work" >>"$work/redis.log" 2>&1 &
  redis=$!
  pids+=("$redis")
  for _ in $(seq 100); do redis-cli -s "$sock" ping >/dev/null 2>&1 && return 0; sleep 0.05; done
  fail "redis-server did not start: $(cat "$work/redis.log")"
}
listed() { redis-cli -s "$sock" --scan --pattern 'kolbrin:invite:*' 2>/dev/null | wc -l; }
start_redis
for p in "$one" "$two"; do
  "$coordinator" --port "$p" --redis "$sock" --public "127.0.0.1:$p" >"$work/shared-$p.log" 2>&1 &
  pids+=($!)
  wait_line "$work/shared-$p.log" 5 "listening" || fail "a coordinator of the group did not start"
done
rm -f "$work/host.hashes" "$work/guest.hashes"
"$player" --host --port "$hostPort" --coordinator "127.0.0.1:$one" --out "$work/host.hashes" >"$work/host2.out" 2>&1 &
host=$!
pids+=("$host")
wait_line "$work/host2.out" 10 "^invite code " || fail "the host got no invite code: $(cat "$work/host2.out")"
code=$(sed -n 's/^invite code //p' "$work/host2.out")
for _ in $(seq 40); do [ "$(listed)" -eq 1 ] && break; sleep 0.05; done
[ "$(listed)" -eq 1 ] || fail "the session is not in the shared list"
kill -KILL "$redis"
wait "$redis" 2>/dev/null
wait_line "$work/shared-$one.log" 15 "does not answer" || fail "the coordinator did not notice: $(cat "$work/shared-$one.log")"
start_redis  # empty: what it held is gone
wait_line "$work/shared-$one.log" 15 "reached Redis at .* again" || fail "the coordinator did not come back: $(cat "$work/shared-$one.log")"
for _ in $(seq 200); do [ "$(listed)" -eq 1 ] && break; sleep 0.05; done
[ "$(listed)" -eq 1 ] || fail "the session was not listed again"
"$player" --join "$code" --coordinator "127.0.0.1:$two" --out "$work/guest.hashes" >"$work/guest2.out" 2>&1
guest_status=$?
wait "$host"
host_status=$?
echo "--- host"; cat "$work/host2.out"
echo "--- guest"; cat "$work/guest2.out"
echo "--- coordinators"; cat "$work"/shared-*.log
[ "$host_status" -eq 0 ] && [ "$guest_status" -eq 0 ] || fail "statuses: host $host_status, guest $guest_status"
grep -q "^the session is held by another coordinator; asking it$" "$work/guest2.out" || fail "the guest was not sent on"
n=$(same_game "$work/host.hashes" "$work/guest.hashes" 300) || fail "Redis started again: $n"
echo "Redis started again: the same game on both machines for $n passes"
