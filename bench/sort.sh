#!/usr/bin/env bash
# Sorting: 1,000,000 ints and 200,000 strings, made by the same linear
# congruential generator, sorted, checked in order, in zyl (`sort()` on a
# List[int] and a List[str]) and in C (qsort, gcc -O2). Prints the time of
# each whole run and the ratio.
# Usage: bench/sort.sh [ZYL_EXE]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

cat >"$tmp/sort.zyl" <<'ZYL'
fn main()
    mut seed := 12345
    mut xs := [0]
    xs.pop()
    for i in 0..1000000
        seed = (seed * 1103515245 + 12345) % 2147483648
        xs.push(seed)
    xs.sort()
    mut ok := true
    for i in 1..xs.len()
        if xs[i - 1] > xs[i]
            ok = false
    mut ss := [""]
    ss.pop()
    for i in 0..200000
        seed = (seed * 1103515245 + 12345) % 2147483648
        ss.push(seed.to_str())
    ss.sort()
    for i in 1..ss.len()
        if ss[i - 1] > ss[i]
            ok = false
    print("{ok} {xs[0]} {xs[999999]} {ss[0]} {ss[199999]}")
ZYL

cat >"$tmp/sort.c" <<'C'
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int by_int(const void *a, const void *b) {
    long x = *(const long *)a, y = *(const long *)b;
    return (x > y) - (x < y);
}

static int by_str(const void *a, const void *b) { return strcmp(*(char *const *)a, *(char *const *)b); }

int main(void) {
    long seed = 12345;
    enum { N = 1000000, M = 200000 };
    long *xs = malloc(N * sizeof *xs);
    for (int i = 0; i < N; i++) {
        seed = (seed * 1103515245 + 12345) % 2147483648L;
        xs[i] = seed;
    }
    qsort(xs, N, sizeof *xs, by_int);
    int ok = 1;
    for (int i = 1; i < N; i++)
        if (xs[i - 1] > xs[i]) ok = 0;
    char **ss = malloc(M * sizeof *ss);
    for (int i = 0; i < M; i++) {
        seed = (seed * 1103515245 + 12345) % 2147483648L;
        ss[i] = malloc(24);
        snprintf(ss[i], 24, "%ld", seed);
    }
    qsort(ss, M, sizeof *ss, by_str);
    for (int i = 1; i < M; i++)
        if (strcmp(ss[i - 1], ss[i]) > 0) ok = 0;
    printf("%s %ld %ld %s %s\n", ok ? "true" : "false", xs[0], xs[N - 1], ss[0], ss[M - 1]);
    return 0;
}
C

"$EXE" build "$tmp/sort.zyl" -o "$tmp/sort"
gcc -O2 -o "$tmp/sort_c" "$tmp/sort.c"

. "$ROOT/bench/measure.sh"

measure zyl "$tmp/sort"
zs="$secs" zout="$out"
measure c "$tmp/sort_c"
cmp -s "$zout" "$out" || { echo "sort: zyl and C print different results"; diff "$zout" "$out"; exit 1; }
echo "sorting 1,000,000 ints and 200,000 strings: $(cat "$out")"
echo "  zyl:      $zs s"
echo "  gcc -O2:  $secs s"
awk -v a="$zs" -v b="$secs" 'BEGIN { printf "  ratio:    %.1fx the time\n", (b > 0 ? a / b : 0) }'
