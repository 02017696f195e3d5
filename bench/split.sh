#!/usr/bin/env bash
# Loops the build splits (a head that runs in chunks on the pool, a tail
# that carries a running value in order), each with the default pool and
# with ZYL_THREADS=1, built as is and with ZYL_OPT_OFF=splitlate,splitgrain
# (save lists made at every block, blocks cut as fine as for heavy
# iterations); best of ROUNDS, interleaved, wall and CPU seconds:
# - light: 10M iterations whose head calls a 24-step loop.
# - heavy: 2M iterations whose head calls a 200-step loop.
# - short: a split loop of 6 iterations called 3M times (the pool never
#   takes it; it must cost what the plain loop costs).
# Aims: pool / one thread well below 1 on light and heavy, about 1 on short.
# Usage: bench/split.sh [ZYL_EXE] [ROUNDS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
ROUNDS="${2:-5}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

program() { # NAME STEPS N CALLS
  cat >"$tmp/$1.zyl" <<ZYL
fn mix(i int) int
    mut x := i
    for j in 0..$2
        x = (x * 31 + j) % 1000003
    x

fn run(lo int, n int) int
    mut run := 0
    for i in lo..lo + n
        v := mix(i)
        w := v % 977
        run = (run * 7 + v + w) % 1000000007
    run

fn main()
    mut t := 0
    for c in 0..$4
        t = (t + run(c, $3)) % 1000000007
    print(t)
ZYL
}
program light 24 10000000 1
program heavy 200 2000000 1
program short 4 6 3000000

printf '%-6s %-5s %8s %8s %8s %8s %7s\n' loop build "1:wall" "1:cpu" "pool:wall" "pool:cpu" "pool/1"
for p in light heavy short; do
  "$EXE" build "$tmp/$p.zyl" -o "$tmp/$p.new"
  ZYL_OPT_OFF=splitlate,splitgrain "$EXE" build "$tmp/$p.zyl" -o "$tmp/$p.old"
  for b in new old; do
    declare -A wall=() cpu=()
    for _ in $(seq "$ROUNDS"); do
      for th in 1 pool; do
        if [ "$th" = 1 ]; then env ZYL_THREADS=1 /usr/bin/time -f "%e %U %S" -o "$tmp/t" "$tmp/$p.$b" >"$tmp/$th.out"
        else /usr/bin/time -f "%e %U %S" -o "$tmp/t" "$tmp/$p.$b" >"$tmp/$th.out"; fi
        read -r w u s <"$tmp/t"
        c=$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }')
        if [ -z "${wall[$th]:-}" ] || [ "$(echo "$w < ${wall[$th]}" | bc)" = 1 ]; then wall[$th]=$w cpu[$th]=$c; fi
      done
      cmp -s "$tmp/1.out" "$tmp/pool.out" || { echo "$p: the outputs differ" >&2; exit 1; }
    done
    printf '%-6s %-5s %8s %8s %8s %8s %7.2f\n' "$p" "$b" "${wall[1]}" "${cpu[1]}" "${wall[pool]}" "${cpu[pool]}" \
      "$(echo "${wall[pool]} / ${wall[1]}" | bc -l)"
  done
done
