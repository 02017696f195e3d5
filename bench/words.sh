#!/usr/bin/env bash
# Word counts: the words (runs of non-space characters) of a generated 5 MB
# text counted in a `Map[str, int]`, in zyl, in C (an open-addressing
# table of strings with FNV-1a hashing and linear probing, gcc -O2), in Go
# (strings.Fields and a map) and in Python (split and a dict): the time of
# each, with reading the file, and zyl's ratios.
# Usage: bench/words.sh [ZYL_EXE] [MB]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
MB="${2:-5}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# The same text on every run: words of 1 to 12 letters from a vocabulary of
# 30000, drawn by the minimal standard generator (its high bits) so that
# half of them come from the first 300; 12 to a line.
awk -v bytes="$((MB * 1000000))" 'BEGIN {
    seed = 12345
    for (w = 0; w < 30000; w++) {
        seed = (seed * 16807) % 2147483647
        len = 1 + int(seed / 65536) % 12
        word = ""
        for (k = 0; k < len; k++) {
            seed = (seed * 16807) % 2147483647
            word = word sprintf("%c", 97 + int(seed / 65536) % 26)
        }
        vocab[w] = word
    }
    total = 0
    while (total < bytes) {
        line = ""
        for (k = 0; k < 12; k++) {
            seed = (seed * 16807) % 2147483647
            r = int(seed / 32768) % 30000
            seed = (seed * 16807) % 2147483647
            if (int(seed / 65536) % 2 == 0) r = r % 300
            line = line (k ? " " : "") vocab[r]
        }
        print line
        total += length(line) + 1
    }
}' >"$tmp/words.txt"

cat >"$tmp/words.zyl" <<'ZYL'
use std.env
use std.fs

fn main()
    text := fs.read_text(env.args()[0]) else ""
    mut counts := Map[str, int]()
    mut total := 0
    for w in text.words()
        counts[w] += 1
        total += 1
    mut squares := 0
    for _, n in counts
        squares += n * n
    print("{total} words, {counts.len()} distinct, sum of squared counts {squares}")
ZYL

cat >"$tmp/words.c" <<'C'
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct { const char *word; size_t len; uint64_t hash; int64_t count; } Slot;
static Slot *tab;
static uint64_t cap = 1024, used = 0;

static uint64_t fnv(const char *p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; i++) h = (h ^ (unsigned char)p[i]) * 1099511628211ull;
    return h;
}

static Slot *find(const char *p, size_t n, uint64_t h) {
    for (uint64_t s = h & (cap - 1);; s = (s + 1) & (cap - 1)) {
        Slot *t = &tab[s];
        if (!t->word || (t->hash == h && t->len == n && memcmp(t->word, p, n) == 0)) return t;
    }
}

static void grow(void) {
    Slot *old = tab;
    uint64_t oc = cap;
    cap *= 2;
    tab = calloc(cap, sizeof *tab);
    for (uint64_t i = 0; i < oc; i++)
        if (old[i].word) *find(old[i].word, old[i].len, old[i].hash) = old[i];
    free(old);
}

static int space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

int main(int argc, char **argv) {
    FILE *f = fopen(argv[1], "rb");
    if (!f) return 1;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    char *text = malloc(size + 1);
    if (fread(text, 1, size, f) != (size_t)size) return 1;
    fclose(f);
    tab = calloc(cap, sizeof *tab);
    int64_t total = 0;
    for (long i = 0; i < size;) {
        while (i < size && space(text[i])) i++;
        long start = i;
        while (i < size && !space(text[i])) i++;
        if (i == start) break;
        size_t n = i - start;
        uint64_t h = fnv(text + start, n);
        Slot *s = find(text + start, n, h);
        if (!s->word) {
            if (2 * (used + 1) > cap) { grow(); s = find(text + start, n, h); }
            s->word = text + start, s->len = n, s->hash = h, s->count = 0, used++;
        }
        s->count++;
        total++;
    }
    int64_t squares = 0;
    for (uint64_t i = 0; i < cap; i++)
        if (tab[i].word) squares += tab[i].count * tab[i].count;
    printf("%lld words, %llu distinct, sum of squared counts %lld\n", (long long)total,
           (unsigned long long)used, (long long)squares);
    return 0;
}
C

cat >"$tmp/words.go" <<'GO'
package main

import (
	"fmt"
	"os"
	"strings"
)

func main() {
	data, err := os.ReadFile(os.Args[1])
	if err != nil {
		os.Exit(1)
	}
	counts := map[string]int{}
	total := 0
	for _, w := range strings.Fields(string(data)) {
		counts[w]++
		total++
	}
	squares := 0
	for _, n := range counts {
		squares += n * n
	}
	fmt.Printf("%d words, %d distinct, sum of squared counts %d\n", total, len(counts), squares)
}
GO

cat >"$tmp/words.py" <<'PY'
import sys

with open(sys.argv[1], encoding="utf-8") as f:
    text = f.read()
counts = {}
total = 0
for w in text.split():
    counts[w] = counts.get(w, 0) + 1
    total += 1
squares = sum(n * n for n in counts.values())
print(f"{total} words, {len(counts)} distinct, sum of squared counts {squares}")
PY

"$EXE" build "$tmp/words.zyl" -o "$tmp/words"
gcc -O2 -o "$tmp/words_c" "$tmp/words.c"
(cd "$tmp" && go build -o words_go words.go)

. "$ROOT/bench/measure.sh"

peers words "$tmp/words" "$tmp/words_c" "$tmp/words_go" "$tmp/words.py" "$tmp/words.txt" || exit 1
echo "words, $(wc -c <"$tmp/words.txt") bytes: $(cat "$tmp/zyl.out")"
echo "$peers_table"
