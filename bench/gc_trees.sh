#!/usr/bin/env bash
# Garbage collector: the binary-trees workload.
# 1. Five million small objects (trees of depth 10, dropped as soon as they
#    are checked) beside one long-lived tree: the peak resident size, aim
#    under 64 MB, and the same run with ZYL_GC_VERIFY=1 passing verification.
# 2. The classic binary-trees program at DEPTH (default 16) in zyl and in C
#    (malloc/free, gcc -O2): time and peak resident size of both, and ratios.
# Usage: bench/gc_trees.sh [ZYL_EXE] [DEPTH]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
DEPTH="${2:-16}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

tree_fns='struct Node
    kids List[Node]

fn make(d int) Node
    if d == 0
        return Node(kids: [])
    Node(kids: [make(d - 1), make(d - 1)])

fn check(t Node) int
    mut n := 1
    for k in t.kids
        n += check(k)
    n
'

# 820 trees of 2,047 nodes, three objects a node (record, list, list data).
cat >"$tmp/churn.zyl" <<ZYL
$tree_fns
fn main()
    long := make(10)
    mut total := 0
    mut i := 0
    while i < 820
        total += check(make(10))
        i += 1
    print("820 trees of depth 10, check {total}")
    print("long lived tree of depth 10, check {check(long)}")
ZYL

cat >"$tmp/trees.zyl" <<ZYL
$tree_fns
fn pow2(n int) int
    mut p := 1
    mut i := 0
    while i < n
        p = p * 2
        i += 1
    p

fn main()
    min_depth := 4
    max_depth := $DEPTH
    stretch := max_depth + 1
    print("stretch tree of depth {stretch}\t check: {check(make(stretch))}")
    long := make(max_depth)
    mut d := min_depth
    while d <= max_depth
        iters := pow2(max_depth - d + min_depth)
        mut total := 0
        mut i := 0
        while i < iters
            total += check(make(d))
            i += 1
        print("{iters}\t trees of depth {d}\t check: {total}")
        d += 2
    print("long lived tree of depth {max_depth}\t check: {check(long)}")
ZYL


"$EXE" build "$tmp/churn.zyl" -o "$tmp/churn"
"$EXE" build "$tmp/trees.zyl" -o "$tmp/trees"
# The C twin is the one bench/opt.sh runs.
gcc -O2 -o "$tmp/trees_c" "$ROOT/bench/opt/trees.c"

. "$ROOT/bench/measure.sh"

measure churn "$tmp/churn"
want="820 trees of depth 10, check 1678540
long lived tree of depth 10, check 2047"
[ "$(cat "$out")" = "$want" ] || { echo "churn: wrong output:"; cat "$out"; exit 1; }
verdict="under"
[ "$peak_kb" -lt $((64 * 1024)) ] || verdict="OVER"
echo "5 million objects beside a long-lived tree: $secs s, peak $((peak_kb / 1024)) MB ($verdict the aim of 64 MB)"
if ZYL_GC_VERIFY=1 "$tmp/churn" >"$tmp/verify.out" && [ "$(cat "$tmp/verify.out")" = "$want" ]; then
  echo "  with ZYL_GC_VERIFY=1: verification passed"
else
  echo "  with ZYL_GC_VERIFY=1: FAILED"
  exit 1
fi

measure zyl "$tmp/trees"
zs="$secs" zk="$peak_kb" zout="$out"
measure c "$tmp/trees_c" "$DEPTH"
cmp -s "$zout" "$out" || { echo "binary-trees: zyl and C print different checks"; diff "$zout" "$out"; exit 1; }
echo "binary-trees at depth $DEPTH:"
echo "  zyl:      $zs s, peak $((zk / 1024)) MB"
echo "  gcc -O2:  $secs s, peak $((peak_kb / 1024)) MB"
awk -v a="$zs" -v b="$secs" -v m="$zk" -v n="$peak_kb" \
  'BEGIN { printf "  ratio:    %.1fx the time, %.1fx the memory\n", (b > 0 ? a / b : 0), (n > 0 ? m / n : 0) }'
