#!/usr/bin/env bash
# Hash flooding: a Map[int, int] and a Set[int] filled with N keys made to
# share one slot under an unkeyed hash (i times the inverse of the hash's
# multiplier, the first folding step undone), then looked up, beside the
# same work on N ordinary keys. With the hash keyed by a seed of the process
# the two take about the same time; a fixed hash makes the first quadratic
# (40,000 such keys took 5 s, 300,000 would take hours).
# Usage: bench/map_flood.sh [ZYL_EXE] [N]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
N="${2:-1000000}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

for kind in hostile plain; do
  if [ "$kind" = hostile ]; then
    key='x := i.wrapping_mul(-1018231460777725123)
        key := x.bit_xor(x.shr(32).bit_and(4294967295))'
  else
    key='key := i * 7919 % 1000003 + i / 1000003 * 1000003'
  fi
  cat >"$tmp/$kind.zyl" <<ZYL
fn main()
    n := $N
    mut m := Map[int, int]()
    mut s := Set[int]()
    mut keys := List[int]()
    for i in 0..n
        $key
        keys.push(key)
        m[key] = i
        s.add(key)
    mut found := 0
    for i in 0..n
        if m.contains(keys[i]) and s.contains(keys[i])
            found += 1
    print("{m.len()} {found}")
ZYL
  "$EXE" build "$tmp/$kind.zyl" -o "$tmp/$kind"
done
. "$ROOT/bench/measure.sh"
measure hostile "$tmp/hostile"
hs="$secs"
measure plain "$tmp/plain"
echo "map_flood, $N keys into a map and a set, then looked up: $(cat "$out")"
echo "  keys sharing one slot unkeyed: $hs s"
echo "  ordinary keys:                 $secs s"
awk -v a="$hs" -v b="$secs" 'BEGIN { printf "  ratio:                         %.1fx the time\n", (b > 0 ? a / b : 0) }'
