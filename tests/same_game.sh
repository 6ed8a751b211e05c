# Sourced by the shell tests whose host and guest write a hash a confirmed pass.
# same_game HOST_HASHES GUEST_HASHES LEAST WHAT: the guest's hashes from where it joined
# match the host's from there on, for at least LEAST passes; else the test fails.
same_game() {
  local first from n
  first=$(head -n 1 "$2")
  from=$(grep -n -m 1 -x -- "$first" "$1" | cut -d: -f1)
  [ -n "$from" ] || fail "$4: the guest never played what the host did"
  n=$(wc -l <"$2")
  [ $(( $(wc -l <"$1") - from + 1 )) -lt "$n" ] && n=$(( $(wc -l <"$1") - from + 1 ))
  [ "$n" -ge "$3" ] || fail "$4: only $n passes played on both"
  cmp -s <(tail -n +"$from" "$1" | head -n "$n") <(head -n "$n" "$2") || fail "$4: the machines' games parted"
  echo "$4: the same game on both machines for $n passes"
}
