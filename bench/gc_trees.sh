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

cat >"$tmp/trees.c" <<'C'
#include <stdio.h>
#include <stdlib.h>

typedef struct Node { struct Node *l, *r; } Node;

static Node *make(int d) {
    Node *n = malloc(sizeof *n);
    if (d == 0) { n->l = n->r = NULL; return n; }
    n->l = make(d - 1);
    n->r = make(d - 1);
    return n;
}

static long check(const Node *t) { return 1 + (t->l ? check(t->l) + check(t->r) : 0); }

static void drop(Node *t) {
    if (t->l) { drop(t->l); drop(t->r); }
    free(t);
}

int main(int argc, char **argv) {
    int min_depth = 4, max_depth = argc > 1 ? atoi(argv[1]) : 16;
    int stretch = max_depth + 1;
    Node *s = make(stretch);
    printf("stretch tree of depth %d\t check: %ld\n", stretch, check(s));
    drop(s);
    Node *long_lived = make(max_depth);
    for (int d = min_depth; d <= max_depth; d += 2) {
        long iters = 1L << (max_depth - d + min_depth), total = 0;
        for (long i = 0; i < iters; i++) {
            Node *t = make(d);
            total += check(t);
            drop(t);
        }
        printf("%ld\t trees of depth %d\t check: %ld\n", iters, d, total);
    }
    printf("long lived tree of depth %d\t check: %ld\n", max_depth, check(long_lived));
    return 0;
}
C

"$EXE" build "$tmp/churn.zyl" -o "$tmp/churn"
"$EXE" build "$tmp/trees.zyl" -o "$tmp/trees"
gcc -O2 -o "$tmp/trees_c" "$tmp/trees.c"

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
