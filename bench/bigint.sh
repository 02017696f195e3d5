#!/usr/bin/env bash
# std.bigint beside Go's math/big on one program (bench/bigint/): a factorial
# by small factors, a large power by squaring, the division of the power by
# the factorial with its remainder, the product back, decimal text and parse,
# and a loop of small updates. Both print the same lines; the script checks
# them, then prints the best of ROUNDS runs of each and the ratio. Then the
# rows one at a time (bench/bigint/rows.*, each program timing itself): 50000!
# by small factors, products of two 100k-digit numbers, the division of one
# such product by a factor, and the decimal text of 50000!; the least
# milliseconds of ROUNDS runs of each row, interleaved.
# Usage: bench/bigint.sh [ZYL_EXE] [ROUNDS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
ROUNDS="${2:-5}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
command -v go >/dev/null || { echo "bigint.sh needs go (Debian: golang-go)" >&2; exit 2; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export GOCACHE="$tmp/gocache"
"$EXE" build "$ROOT/bench/bigint/bigint.zyl" -o "$tmp/z"
(cd "$ROOT/bench/bigint" && go build -o "$tmp/g" bigint.go)
"$EXE" build "$ROOT/bench/bigint/rows.zyl" -o "$tmp/rz"
(cd "$ROOT/bench/bigint" && go build -o "$tmp/rg" rows.go)
"$tmp/z" >"$tmp/z.out"
"$tmp/g" >"$tmp/g.out"
cmp -s "$tmp/z.out" "$tmp/g.out" || { echo "the outputs differ" >&2; diff "$tmp/z.out" "$tmp/g.out" >&2; exit 1; }

best() {
  local b="" t0 t
  for _ in $(seq "$ROUNDS"); do
    t0=$EPOCHREALTIME
    "$1" >/dev/null
    t=$(echo "$EPOCHREALTIME - $t0" | bc)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}
# Interleaved: one round of each in turn, so a change in the machine's load
# falls on both.
zb="" gb=""
for _ in $(seq "$ROUNDS"); do
  z=$(ROUNDS=1 best "$tmp/z")
  g=$(ROUNDS=1 best "$tmp/g")
  if [ -z "$zb" ] || [ "$(echo "$z < $zb" | bc)" = 1 ]; then zb=$z; fi
  if [ -z "$gb" ] || [ "$(echo "$g < $gb" | bc)" = 1 ]; then gb=$g; fi
done
zm=$( (/usr/bin/time -f %M "$tmp/z" >/dev/null) 2>&1 )
gm=$( (/usr/bin/time -f %M "$tmp/g" >/dev/null) 2>&1 )
printf "bigint: zyl %.3f s, Go %.3f s, zyl/Go %.2f; peak memory zyl %d KB, Go %d KB (%.2fx)\n" \
  "$zb" "$gb" "$(echo "$zb / $gb" | bc -l)" "$zm" "$gm" "$(echo "$zm / $gm" | bc -l)"

"$tmp/rz" >"$tmp/rz.out" 2>/dev/null
"$tmp/rg" >"$tmp/rg.out" 2>/dev/null
cmp -s "$tmp/rz.out" "$tmp/rg.out" || { echo "the rows' outputs differ" >&2; diff "$tmp/rz.out" "$tmp/rg.out" >&2; exit 1; }
for _ in $(seq "$ROUNDS"); do
  "$tmp/rz" 2>>"$tmp/rz.ms" >/dev/null
  "$tmp/rg" 2>>"$tmp/rg.ms" >/dev/null
done
# The least of each row's times, in the programs' order.
least() { awk '{ if (!($1 in m) || $2 < m[$1]) m[$1] = $2; if (!($1 in o)) o[$1] = n++ } END { for (k in o) print o[k], k, m[k] }' "$1" | sort -n; }
rzr="$(least "$tmp/rz.ms")"
rgr="$(least "$tmp/rg.ms")"
paste <(echo "$rzr") <(echo "$rgr") | awk '{ printf "  %-10s zyl %5d ms, Go %5d ms, zyl/Go %.2f\n", $2, $3, $6, ($6 > 0 ? $3 / $6 : 0) }'
/usr/bin/time -f %M -o "$tmp/rz.kb" "$tmp/rz" >/dev/null 2>&1
/usr/bin/time -f %M -o "$tmp/rg.kb" "$tmp/rg" >/dev/null 2>&1
printf "  peak memory of the rows: zyl %d KB, Go %d KB (%.2fx)\n" "$(cat "$tmp/rz.kb")" "$(cat "$tmp/rg.kb")" "$(echo "$(cat "$tmp/rz.kb") / $(cat "$tmp/rg.kb")" | bc -l)"
