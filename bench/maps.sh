#!/usr/bin/env bash
# Maps: N counts into a map of int keys (`m[k] += 1`), then N membership
# tests and N reads through `get ... else`, in zyl, in C (an open
# addressing table with Fibonacci hashing and linear probing, gcc -O2), in
# Go (a map) and in Python (a dict): the time and peak of each and zyl's
# ratios.
# Usage: bench/maps.sh [ZYL_EXE] [N]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
N="${2:-2000000}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

cat >"$tmp/maps.zyl" <<ZYL
fn main()
    n := $N
    mut m := Map[int, int]()
    mut i := 0
    while i < n
        m[i * 7919 % 1000003] += 1
        i += 1
    mut hits := 0
    mut sum := 0
    i = 0
    while i < n
        if m.contains(i)
            hits += 1
        v := m.get(i % 1000003) else 0
        sum += v
        i += 1
    print("{m.len()} keys, {hits} hits, sum {sum}")
ZYL

cat >"$tmp/maps.c" <<'C'
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

typedef struct { int64_t key, val; int used; } Slot;
static Slot *tab;
static uint64_t cap = 16, count = 0;
static int shift = 60;

static uint64_t slot_of(int64_t k) { return ((uint64_t)k * 0x9E3779B97F4A7C15ull) >> shift; }

static Slot *find(int64_t k) {
    for (uint64_t s = slot_of(k);; s = (s + 1) & (cap - 1)) {
        if (!tab[s].used || tab[s].key == k) return &tab[s];
    }
}

static void grow(void) {
    Slot *old = tab;
    uint64_t oc = cap;
    cap *= 2;
    shift -= 1;
    tab = calloc(cap, sizeof *tab);
    for (uint64_t i = 0; i < oc; i++)
        if (old[i].used) *find(old[i].key) = old[i];
    free(old);
}

int main(int argc, char **argv) {
    int64_t n = argc > 1 ? atoll(argv[1]) : 2000000;
    tab = calloc(cap, sizeof *tab);
    for (int64_t i = 0; i < n; i++) {
        int64_t k = i * 7919 % 1000003;
        Slot *s = find(k);
        if (!s->used) {
            if (2 * (count + 1) > cap) { grow(); s = find(k); }
            s->used = 1, s->key = k, s->val = 0, count++;
        }
        s->val++;
    }
    int64_t hits = 0, sum = 0;
    for (int64_t i = 0; i < n; i++) {
        if (find(i)->used) hits++;
        Slot *s = find(i % 1000003);
        sum += s->used ? s->val : 0;
    }
    printf("%llu keys, %lld hits, sum %lld\n", (unsigned long long)count, (long long)hits, (long long)sum);
    return 0;
}
C

cat >"$tmp/maps.go" <<'GO'
package main

import (
	"fmt"
	"os"
	"strconv"
)

func main() {
	n := 2000000
	if len(os.Args) > 1 {
		n, _ = strconv.Atoi(os.Args[1])
	}
	m := map[int]int{}
	for i := 0; i < n; i++ {
		m[i*7919%1000003]++
	}
	hits, sum := 0, 0
	for i := 0; i < n; i++ {
		if _, ok := m[i]; ok {
			hits++
		}
		sum += m[i%1000003]
	}
	fmt.Printf("%d keys, %d hits, sum %d\n", len(m), hits, sum)
}
GO

cat >"$tmp/maps.py" <<'PY'
import sys

n = int(sys.argv[1])
m = {}
for i in range(n):
    k = i * 7919 % 1000003
    m[k] = m.get(k, 0) + 1
hits = 0
total = 0
for i in range(n):
    if i in m:
        hits += 1
    total += m.get(i % 1000003, 0)
print(f"{len(m)} keys, {hits} hits, sum {total}")
PY

"$EXE" build "$tmp/maps.zyl" -o "$tmp/maps"
gcc -O2 -o "$tmp/maps_c" "$tmp/maps.c"
(cd "$tmp" && go build -o maps_go maps.go)

. "$ROOT/bench/measure.sh"

peers maps "$tmp/maps" "$tmp/maps_c" "$tmp/maps_go" "$tmp/maps.py" "$N" || exit 1
echo "maps, $N counts, tests and reads: $(cat "$tmp/zyl.out")"
echo "$peers_table"
