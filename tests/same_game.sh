# Sourced by the shell tests whose host and guest write a hash a confirmed pass.
# The guest's hashes from where it joined against the host's from there on: the count of
# passes both played alike, or why not.
same_game() {  # host-hashes guest-hashes [fewest passes, 600 unless said]
  local first from n
  first=$(head -n 1 "$2")
  from=$(grep -n -m 1 -x -- "$first" "$1" | cut -d: -f1)
  [ -n "$from" ] || { echo "the guest never played what the host did"; return 1; }
  n=$(wc -l <"$2")
  [ $(( $(wc -l <"$1") - from + 1 )) -lt "$n" ] && n=$(( $(wc -l <"$1") - from + 1 ))
  [ "$n" -ge "${3:-600}" ] || { echo "only $n passes played on both"; return 1; }
  cmp -s <(tail -n +"$from" "$1" | head -n "$n") <(head -n "$n" "$2") ||
    { echo "the machines' games parted: $(cmp <(tail -n +"$from" "$1" | head -n "$n") <(head -n "$n" "$2"))"; return 1; }
  echo "$n"
}
