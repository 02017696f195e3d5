#!/usr/bin/env bash
# A file of 3,000,000 lines (66 MB, two to six words of one to eight
# letters each) read whole, cut into its lines and sorted, in zyl
# (fs.read_text, lines(), sort()) and in Go (os.ReadFile, strings.Split,
# sort.Strings), which print the same bytes: best wall time of 3 and the
# peak resident size of that run, and zyl's ratios. Go's lines share the
# file's bytes; zyl's are texts of their own.
# Usage: bench/lines_sort.sh [ZYL_EXE] [LINES]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
N="${2:-3000000}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
command -v go >/dev/null || { echo "lines_sort: needs go"; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

awk -v n="$N" 'BEGIN {
    seed = 12345
    for (i = 0; i < n; i++) {
        line = ""
        seed = (seed * 16807) % 2147483647
        w = 2 + int(seed / 65536) % 5
        for (k = 0; k < w; k++) {
            seed = (seed * 16807) % 2147483647
            l = 1 + int(seed / 65536) % 8
            word = ""
            for (j = 0; j < l; j++) {
                seed = (seed * 16807) % 2147483647
                word = word sprintf("%c", 97 + int(seed / 65536) % 26)
            }
            line = line (k ? " " : "") word
        }
        print line
    }
}' >"$tmp/lines.txt"

cat >"$tmp/ls.zyl" <<'ZYL'
use std.env
use std.fs

fn main()
    text := fs.read_text(env.args()[0]) else ""
    mut ls := text.lines()
    ls.sort()
    mut h := 0
    for i in 0..ls.len()
        if i % 1000 == 0
            h = (h * 31 + ls[i].len()) % 1000000007
    print("{ls.len()} {ls[0]} {ls[ls.len() - 1]} {h}")
ZYL

cat >"$tmp/ls.go" <<'GO'
package main

import (
	"fmt"
	"os"
	"sort"
	"strings"
)

func main() {
	data, _ := os.ReadFile(os.Args[1])
	ls := strings.Split(string(data), "\n")
	if len(ls) > 0 && ls[len(ls)-1] == "" {
		ls = ls[:len(ls)-1]
	}
	sort.Strings(ls)
	h := 0
	for i := range ls {
		if i%1000 == 0 {
			h = (h*31 + len(ls[i])) % 1000000007
		}
	}
	fmt.Printf("%d %s %s %d\n", len(ls), ls[0], ls[len(ls)-1], h)
}
GO

"$EXE" build "$tmp/ls.zyl" -o "$tmp/ls"
(cd "$tmp" && go build -o ls_go ls.go)

. "$ROOT/bench/measure.sh"

best3 zyl "$tmp/ls" "$tmp/lines.txt"
zs="$best_s" zk="$best_kb"
best3 go "$tmp/ls_go" "$tmp/lines.txt"
gs="$best_s" gk="$best_kb"
cmp -s "$tmp/zyl.out" "$tmp/go.out" || { echo "lines_sort: zyl and Go print different results"; diff "$tmp/zyl.out" "$tmp/go.out"; exit 1; }
awk -v zs="$zs" -v gs="$gs" -v zk="$zk" -v gk="$gk" 'BEGIN {
    printf "%8s %8s %7s %10s %10s %7s\n", "zyl_s", "go_s", "zyl/go", "zyl_KB", "go_KB", "mem/go"
    printf "%8.3f %8.3f %6.2fx %10d %10d %6.2fx\n", zs, gs, zs / gs, zk, gk, zk / gk }'
