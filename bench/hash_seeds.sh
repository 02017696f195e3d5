#!/usr/bin/env bash
# The short string hash's spread across process seeds: one program fills a
# map with the 8-byte keys of the words 0 to N-1 (keys that differ in their
# low bytes only) and runs RUNS times under callgrind, each run drawing its
# own seed. Instruction counts don't move with the machine's load, so a
# seed that bunches the keys into long runs of slots shows as a run far
# above the median. Prints the counts' min, median, p95, p99 and max, and
# max/median: near 1.00 when every seed spreads the keys.
# Usage: bench/hash_seeds.sh [ZYL_EXE] [RUNS] [N]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
RUNS="${2:-240}"
N="${3:-30000}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export ZYL_CACHE_DIR="$tmp/cache"

cat >"$tmp/fill.zyl" <<ZYL
fn key(c int) bytes
    mut b := List[u8]()
    for i in 0..8
        b.push(c.shr(8 * i).bit_and(255).to_u8())
    bytes.from_list(b)

fn main()
    mut m := Map[bytes, int]()
    for i in 0..$N
        m[key(i)] = i
    print(m.len())
ZYL
"$EXE" build "$tmp/fill.zyl" -o "$tmp/fill" >/dev/null
seq "$RUNS" | xargs -P "$(nproc)" -I{} sh -c \
  "valgrind --tool=callgrind --callgrind-out-file=/dev/null '$tmp/fill' 2>&1 >/dev/null | sed -n 's/.*Collected : //p'" |
  sort -n | awk -v n="$N" -v runs="$RUNS" '{a[NR]=$1} END {
    m=a[int(NR/2)]
    printf "%d keys, %d runs: instructions min %d median %d p95 %d p99 %d max %d, max/median %.2f\n",
      n, NR, a[1], m, a[int(NR*0.95)], a[int(NR*0.99)], a[NR], a[NR]/m }'
