#!/usr/bin/env bash
# std.bigint beside Go's math/big on one program (bench/bigint/): a factorial
# by small factors, a large power by squaring, the division of the power by
# the factorial with its remainder, the product back, decimal text and parse,
# and a loop of small updates. Both print the same lines; the script checks
# them, then prints the best of ROUNDS runs of each and the ratio.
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
